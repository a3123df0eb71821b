#include "run/output_paths.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

namespace tw {

namespace {

struct NamedFile {
  const char* role;  // the option, or "the image"
  const std::string* path;
};

// Devices such as /dev/null may well take several outputs at once; only files can be destroyed.
bool is_device(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

std::vector<NamedFile> inputs_of(const Options& o) {
  return {
      {"the image", &o.image_path}, {"--save-file", &o.save_file},          {"--datach-save-file", &o.datach_save_file},
      {"--input", &o.input},        {"--zapper-input", &o.zapper_input},    {"--load-state", &o.load_state},
      {"--fds-bios", &o.fds_bios},  {"--fds-import-ips", &o.fds_import_ips}};
}

std::vector<NamedFile> outputs_of(const Options& o) {
  std::vector<NamedFile> outputs = {{"--hash-out", &o.hash_out},
                                    {"--trace-out", &o.trace_out},
                                    {"--state-out", &o.state_out},
                                    {"--mem-out", &o.mem_out},
                                    {"--screenshot", &o.screenshot},
                                    {"--wav-out", &o.wav_out},
                                    {"--ring-out", &o.ring_out},
                                    {"--frame-log", &o.frame_log},
                                    {"--present-out", &o.present_out},
                                    {"--miss-log", &o.miss_log},
                                    {"--capture-log", &o.capture_log},
                                    {"--ram-view-list", &o.ram_view_list},
                                    {"--fds-export-ips", &o.fds_export_ips},
                                    {"--config", &o.config}};
  for (const SaveStateRequest& request : o.save_states) outputs.push_back({"--save-state", &request.path});
  return outputs;
}

// A file that exists is known by its device and inode; one that does not yet by its folder's and its
// name, so that two paths through a linked folder still meet.
struct FileIdentity {
  bool known;
  dev_t device;
  ino_t inode;
  std::string name;  // empty for a file that exists
};

FileIdentity file_identity(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) == 0) return {true, info.st_dev, info.st_ino, ""};
  const std::filesystem::path file(path);
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  if (!file.has_filename() || ::stat(folder.c_str(), &info) != 0) return {false, 0, 0, ""};
  return {true, info.st_dev, info.st_ino, file.filename().string()};
}

bool refuse_pair(const NamedFile& output, const NamedFile& other) {
  std::fprintf(stderr, "%s %s is the same file as %s\n", output.role, output.path->c_str(), other.role);
  return false;
}

}  // namespace

bool same_file(const std::string& a, const std::string& b) {
  const FileIdentity identity_a = file_identity(a);
  const FileIdentity identity_b = file_identity(b);
  if (identity_a.known && identity_b.known)
    return identity_a.device == identity_b.device && identity_a.inode == identity_b.inode &&
           identity_a.name == identity_b.name;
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
    if (output.path->empty() || is_device(*output.path)) continue;
    for (const NamedFile& input : inputs)
      if (!input.path->empty() && same_file(*output.path, *input.path)) return refuse_pair(output, input);
    for (size_t j = 0; j < i; ++j)
      if (!outputs[j].path->empty() && same_file(*output.path, *outputs[j].path))
        return refuse_pair(output, outputs[j]);
  }
  return true;
}

}  // namespace tw
