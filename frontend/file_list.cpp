/*
 * Lists a folder's entries for a chooser, turns an entry into a path, and picks a starting folder.
 * Every path goes through clean_folder, so entry_path and the ".." test work on the same absolute,
 * normalised form. The filesystem calls report errors through error codes.
 */
#include "frontend/file_list.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace tw {

namespace {

std::string lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Folders sort before files; within each group, names compare byte by byte, so "B" sorts before
// "a".
bool listed_before(const FileListEntry& a, const FileListEntry& b) {
  if (a.folder != b.folder) return a.folder;
  return a.name < b.name;
}

// Absolute and normal, with no trailing separator except at the root.
std::filesystem::path clean_folder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(folder.empty() ? "." : folder, error).lexically_normal();
  // lexically_normal keeps a trailing separator as an empty filename, so "/a/b/" becomes "/a/b"; a
  // root such as "/" has no relative path and is kept.
  if (path.filename().empty() && path.has_relative_path()) path = path.parent_path();
  return path;
}

}  // namespace

std::vector<FileListEntry> list_folder(const std::string& folder, const std::string& filter) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
  if (error) return {};
  const std::string wanted = lower(filter);
  std::vector<FileListEntry> entries;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) break;
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    const bool folder_entry = it->is_directory(error);
    // An empty filter matches every file, since searching for an empty string finds it at position
    // 0.
    if (!folder_entry && lower(name).find(wanted) == std::string::npos) continue;
    entries.push_back({name, folder_entry});
  }
  std::sort(entries.begin(), entries.end(), listed_before);
  // ".." is inserted after sorting so that it stays first, and it is left out only when the
  // cleaned folder is a root.
  if (clean_folder(folder).has_relative_path()) entries.insert(entries.begin(), {"..", true});
  return entries;
}

std::string entry_path(const std::string& folder, const FileListEntry& entry) {
  const std::filesystem::path base = clean_folder(folder);
  if (entry.name == "..") return base.parent_path().string();
  return (base / entry.name).string();
}

std::string chooser_start_folder(const std::string& path) {
  std::error_code error;
  const std::filesystem::path folder = clean_folder(std::filesystem::path(path).parent_path());
  return std::filesystem::is_directory(folder, error) ? folder.string() : clean_folder(".").string();
}

}  // namespace tw
