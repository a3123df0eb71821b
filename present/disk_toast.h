#pragma once
// The disk drive's status toast as a picture shows it: the window's and the headless captures'.
#include <string>

namespace tw {

// "DISK 1 SIDE A", "NO DISK" for a negative side.
std::string disk_side_name(int side);

struct DiskToastText {
  bool visible;
  std::string title, body;
};
// The drive's status while the disk key machine shows it at `ms` on its clock; not visible otherwise.
// `disk_key` names the disk shortcut's binding in the line that says what its next press does.
DiskToastText disk_toast_text_at(double ms, const std::string& disk_key);

}  // namespace tw
