/*
 * Keeps the files of a run apart. Before the run, outputs_are_distinct refuses an output path that
 * names the same file as an input, another output, or one of the frame-numbered files a
 * --screenshot or --present-out series writes. During the run, output_refusal checks each path
 * about to be written against the lists guard_run_files stored, and clear_guarded_files empties
 * them. Identity goes through same_file, which compares device and inode where the file or its
 * folder exists and otherwise compares normalised absolute paths.
 */
#include "run/output_paths.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "run/numbered_path.h"

namespace tw {

namespace {

// Role names the file in refusal messages; an empty path means the option was not given.
struct NamedFile {
  std::string role;  // the option, or "the image"
  std::string path;
};

// Module-level state filled by guard_run_files and read by output_refusal; guard_run_files appends
// to guarded_files but replaces guarded_numbered_outputs.
std::vector<NamedFile> guarded_files;
std::vector<NamedFile> guarded_numbered_outputs;

// Devices such as /dev/null may well take several outputs at once; only files can be destroyed.
bool is_device(const std::string& path) {
  struct stat info;
  // A path that does not exist is not a device, and folders are not treated as devices, so both go
  // through the ordinary comparison.
  return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

// Files the run reads, which no output may land on; empty paths are included and skipped by the
// callers.
std::vector<NamedFile> inputs_of(const Options& o) {
  return {
      {"the image", o.image_path}, {"--save-file", o.save_file},          {"--datach-save-file", o.datach_save_file},
      {"--input", o.input},        {"--zapper-input", o.zapper_input},    {"--load-state", o.load_state},
      {"--fds-bios", o.fds_bios},  {"--fds-import-ips", o.fds_import_ips}};
}

// --config counts as an output here, and each --save-state path joins the list too.
std::vector<NamedFile> outputs_of(const Options& o) {
  std::vector<NamedFile> outputs = {{"--hash-out", o.hash_out},
                                    {"--trace-out", o.trace_out},
                                    {"--state-out", o.state_out},
                                    {"--mem-out", o.mem_out},
                                    {"--screenshot", o.screenshot},
                                    {"--wav-out", o.wav_out},
                                    {"--ring-out", o.ring_out},
                                    {"--frame-log", o.frame_log},
                                    {"--present-out", o.present_out},
                                    {"--miss-log", o.miss_log},
                                    {"--capture-log", o.capture_log},
                                    {"--ram-view-list", o.ram_view_list},
                                    {"--fds-export-ips", o.fds_export_ips},
                                    {"--config", o.config}};
  for (const SaveStateRequest& request : o.save_states) outputs.push_back({"--save-state", request.path});
  return outputs;
}

// The outputs written once a frame under a name with the frame's number (see numbered_path).
std::vector<NamedFile> numbered_outputs_of(const Options& o) {
  std::vector<NamedFile> numbered;
  // A series exists only when its interval is above 0; otherwise the option names a single file
  // and is checked only as a plain output.
  if (o.shot_every > 0 && !o.screenshot.empty()) numbered.push_back({"--screenshot", o.screenshot});
  if (o.present_every > 0 && !o.present_out.empty()) numbered.push_back({"--present-out", o.present_out});
  return numbered;
}

// A file that exists is known by its device and inode; one that does not yet by its folder's and its
// name, so that two paths through a linked folder still meet.
struct FileIdentity {
  // False when neither the file nor its folder could be inspected; same_file then falls back to
  // comparing paths.
  bool known;
  dev_t device;
  ino_t inode;
  // For a file not yet made, its name inside the folder whose device and inode are stored; empty
  // for an existing file, so an existing file never matches one that does not exist.
  std::string name;  // empty for a file that exists
};

// A bare name lives in the current folder.
std::filesystem::path folder_of(const std::filesystem::path& file) {
  return file.has_parent_path() ? file.parent_path() : ".";
}

FileIdentity file_identity(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) == 0) return {true, info.st_dev, info.st_ino, ""};
  const std::filesystem::path file(path);
  if (!file.has_filename() || ::stat(folder_of(file).c_str(), &info) != 0) return {false, 0, 0, ""};
  return {true, info.st_dev, info.st_ino, file.filename().string()};
}

// Whether the numbered output writes `path` for some frame.
bool numbers_into(const NamedFile& numbered, const std::string& path) {
  // Both the name pattern and the folder must match: "out/shot.png" numbers into
  // "out/shot_00060.png", and, through a link to out, into "link/shot_00060.png", but not into
  // "other/shot_00060.png".
  const std::filesystem::path pattern(numbered.path), file(path);
  return file.has_filename() && is_numbered_name(pattern.filename().string(), file.filename().string()) &&
         same_file(folder_of(pattern).string(), folder_of(file).string());
}

bool refuse_pair(const NamedFile& output, const NamedFile& other) {
  std::fprintf(stderr, "%s %s is the same file as %s\n", output.role.c_str(), output.path.c_str(), other.role.c_str());
  return false;
}

bool refuse_numbered(const NamedFile& numbered, const NamedFile& other) {
  std::fprintf(stderr, "%s %s with its frame numbers names the same file as %s\n", numbered.role.c_str(),
               numbered.path.c_str(), other.role.c_str());
  return false;
}

// Every plain name against every numbered output, and the numbered outputs against each other.
bool numbered_outputs_are_distinct(const std::vector<NamedFile>& numbered, const std::vector<NamedFile>& named) {
  for (size_t i = 0; i < numbered.size(); ++i) {
    for (const NamedFile& file : named)
      if (!file.path.empty() && numbers_into(numbered[i], file.path)) return refuse_numbered(numbered[i], file);
    // Two series are compared by checking the earlier one's frame-0 name against the later one:
    // "shot.png" as both --screenshot and --present-out series makes "shot_00000.png" twice and is
    // refused.
    for (size_t j = 0; j < i; ++j)
      if (numbers_into(numbered[i], numbered_path(numbered[j].path, 0)))
        return refuse_numbered(numbered[i], numbered[j]);
  }
  return true;
}

}  // namespace

bool same_file(const std::string& a, const std::string& b) {
  const FileIdentity identity_a = file_identity(a);
  const FileIdentity identity_b = file_identity(b);
  if (identity_a.known && identity_b.known)
    return identity_a.device == identity_b.device && identity_a.inode == identity_b.inode &&
           identity_a.name == identity_b.name;
  // Reached when either identity is unknown, e.g. inside a folder not yet made: "out/../a.wav" and
  // "a.wav" then match after normalising, and an error on either path counts as different.
  std::error_code error_a, error_b;
  const auto absolute_a = std::filesystem::absolute(a, error_a).lexically_normal();
  const auto absolute_b = std::filesystem::absolute(b, error_b).lexically_normal();
  return !error_a && !error_b && absolute_a == absolute_b;
}

bool outputs_are_distinct(const Options& options) {
  const std::vector<NamedFile> inputs = inputs_of(options);
  const std::vector<NamedFile> outputs = outputs_of(options);
  for (size_t i = 0; i < outputs.size(); ++i) {
    const NamedFile& output = outputs[i];
    // Devices are skipped so that several outputs may point at /dev/null; each output is compared
    // with every input and every earlier output, so each pair is checked once and only the first
    // clash is reported.
    if (output.path.empty() || is_device(output.path)) continue;
    for (const NamedFile& input : inputs)
      if (!input.path.empty() && same_file(output.path, input.path)) return refuse_pair(output, input);
    for (size_t j = 0; j < i; ++j)
      if (!outputs[j].path.empty() && same_file(output.path, outputs[j].path)) return refuse_pair(output, outputs[j]);
  }
  // Inputs and plain outputs together, so a numbered series may land on neither.
  std::vector<NamedFile> named = inputs;
  named.insert(named.end(), outputs.begin(), outputs.end());
  return numbered_outputs_are_distinct(numbered_outputs_of(options), named);
}

void guard_file(const std::string& role, const std::string& path) {
  if (!path.empty()) guarded_files.push_back({role, path});
}

// Records the run's inputs, outputs and the two save paths passed in, for output_refusal to check
// later writes against; empty paths are not recorded.
void guard_run_files(const Options& options, const std::string& cartridge_save, const std::string& datach_save) {
  for (const NamedFile& file : inputs_of(options)) guard_file(file.role, file.path);
  for (const NamedFile& file : outputs_of(options)) guard_file(file.role, file.path);
  guard_file("the battery save", cartridge_save);
  guard_file("the Datach save", datach_save);
  guarded_numbered_outputs = numbered_outputs_of(options);
}

void clear_guarded_files() {
  guarded_files.clear();
  guarded_numbered_outputs.clear();
}

// Returns an empty string when the write may go ahead, otherwise the reason; here any existing
// path that is not a regular file is refused, devices included, since only regular files pass the
// first test.
std::string output_refusal(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return path + " is not a regular file";
  for (const NamedFile& file : guarded_files)
    if (same_file(path, file.path)) return path + " is the same file as " + file.role;
  for (const NamedFile& numbered : guarded_numbered_outputs)
    if (numbers_into(numbered, path)) return path + " is one of the numbered files of " + numbered.role;
  return "";
}

}  // namespace tw
