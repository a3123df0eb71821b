#pragma once
// Save states: the whole machine in one "CYCSTATE" file, loadable only by the same build running
// the same image. The command line, the window and the debug server all come through here.
#include <cstddef>
#include <span>
#include <vector>

#include "base/types.h"

namespace tw {

enum class HostSectionMode : u8 { check = 0, apply = 1 };
// Run control's own section. The writer is asked first without a buffer for the size, then with
// a buffer of that size; it returns the size it wrote.
using HostSectionWriter = size_t (*)(u8* buffer);
// Accepts or refuses a section (check), or takes it over (apply, only after a check passed).
using HostSectionReader = bool (*)(const u8* data, size_t length, HostSectionMode mode);
void register_state_host(HostSectionWriter write, HostSectionReader read);
void unregister_state_host();

// The state of the running machine; `state` is replaced and its capacity kept for the next save.
// False with the reason in `error`.
bool save_state_to_memory(std::vector<u8>& state, std::span<char> error);
// Writes through an atomic replacement, so the previous file stays whole on any failure.
bool save_state_file(const char* path, std::span<char> error);
// Checks the state against this build, image and machine, then applies it. A state that fails any
// check leaves the machine as it was.
bool load_state_from_memory(const u8* bytes, size_t length, std::span<char> error);

// The checksum a state's "SUM " section holds over every byte before that section.
u64 save_state_checksum(const u8* bytes, size_t length);
// Only a regular file no larger than the largest state of this machine is read.
bool load_state_file(const char* path, std::span<char> error);

}  // namespace tw
