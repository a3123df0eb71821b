#pragma once
// A folder's entries as a simple file chooser lists them: ".." first (unless at the root), then the
// folders, then the files whose names hold the filter, each group sorted by name. Hidden entries (a
// leading '.') are left out.
#include <string>
#include <vector>

namespace tw {

struct FileListEntry {
  std::string name;
  bool folder;
};

// Empty when the folder cannot be read. The filter matches any part of a file's name, in any case;
// folders are always listed, so that the chooser can go through them.
std::vector<FileListEntry> list_folder(const std::string& folder, const std::string& filter);
// The folder an entry of `folder` leads to, or the file it names: ".." goes up one level.
std::string entry_path(const std::string& folder, const FileListEntry& entry);
// The folder a chooser opens in for `path`: the folder of the file it names, else the working folder,
// as an absolute path.
std::string chooser_start_folder(const std::string& path);

}  // namespace tw
