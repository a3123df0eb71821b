/*
 * Run control's save-state section: a fixed 40-byte image of the file-scope host_state, stored and
 * loaded through the kHostFields table. write_host_section called with a null buffer only reports
 * the size; with a buffer it first gathers the disk fields and the frame count into host_state.
 * read_host_section checks length, version and a non-negative frame count, and only in apply mode
 * does it replace host_state and push the disk fields back. register_run_state_host hands both
 * functions to the state layer, and state_continue_frame reads the frames last applied.
 */
#include "run/state_host.h"

#include <cstring>

#include "base/field_table.h"
#include "fds/disk_actions.h"
#include "machine/machine.h"
#include "persist/cyc_state.h"
#include "run/disk_schedule.h"

namespace tw {

namespace {

struct HostState {
  u32 version;
  i32 disk_side;  // last ejected or selected
  i64 frames;
  i64 insert_frame;  // when the disk action machine inserts next
  i32 target_side;   // -1 for none
  i32 last_side;
  u8 waiting_for_write;
};

constexpr u32 kHostVersion = 1;
// The fields end at offset 33; bytes 33 to 39 are padding, zeroed by the memset before each store.
constexpr size_t kHostImageSize = 40;

const Field kHostFields[] = {
    TW_FIELD(HostState, version, 0, FieldText::none),
    TW_FIELD(HostState, disk_side, 4, FieldText::none),
    TW_FIELD(HostState, frames, 8, FieldText::none),
    TW_FIELD(HostState, insert_frame, 16, FieldText::none),
    TW_FIELD(HostState, target_side, 24, FieldText::none),
    TW_FIELD(HostState, last_side, 28, FieldText::none),
    TW_FIELD(HostState, waiting_for_write, 32, FieldText::none),
};

// Version, then no remembered side (-1), frame 0, no insert frame, no target side and no last side
// (-1 each), not waiting.
HostState host_state = {kHostVersion, -1, 0, -1, -1, -1, 0};

// The disk fields come from the disk scheduler and the disk key's machine (a run without a disk
// keeps their empty values).
void gather_disk_fields() {
  const DiskBindingImage binding = disk_binding_image();
  host_state.disk_side = remembered_disk_side();
  host_state.insert_frame = binding.insert_frame;
  host_state.target_side = binding.target_side;
  host_state.last_side = binding.last_side;
  host_state.waiting_for_write = binding.waiting_for_write;
}

void apply_disk_fields() {
  set_remembered_disk_side(host_state.disk_side);
  set_disk_binding_image(
      {host_state.insert_frame, host_state.target_side, host_state.last_side, u8(host_state.waiting_for_write != 0)});
}

size_t write_host_section(u8* buffer) {
  if (buffer) {
    gather_disk_fields();
    host_state.frames = frame.frames;
    std::memset(buffer, 0, kHostImageSize);
    store_fields(kHostFields, &host_state, buffer);
  }
  return kHostImageSize;
}

bool read_host_section(const u8* data, size_t length, HostSectionMode mode) {
  if (length != kHostImageSize) return false;
  // Decoded into a local, so a rejected section, or a check in the other mode, leaves host_state
  // unchanged.
  HostState decoded{};
  load_fields(kHostFields, data, &decoded);
  if (decoded.version != kHostVersion || decoded.frames < 0) return false;
  if (mode == HostSectionMode::apply) {
    host_state = decoded;
    apply_disk_fields();
  }
  return true;
}

}  // namespace

void register_run_state_host() { register_state_host(write_host_section, read_host_section); }

long state_continue_frame() { return long(host_state.frames); }

}  // namespace tw
