#include "run/state_host.h"

#include <cstring>

#include "core/field_table.h"
#include "core/machine.h"
#include "persist/cyc_state.h"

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

// The disk fields are those of a run without a disk until a state brings others; they go back
// out with every later save unchanged.
HostState host_state = {kHostVersion, -1, 0, -1, -1, -1, 0};

size_t write_host_section(u8* buffer) {
  if (buffer) {
    host_state.frames = frame.frames;
    std::memset(buffer, 0, kHostImageSize);
    store_fields(kHostFields, &host_state, buffer);
  }
  return kHostImageSize;
}

bool read_host_section(const u8* data, size_t length, HostSectionMode mode) {
  if (length != kHostImageSize) return false;
  HostState decoded{};
  load_fields(kHostFields, data, &decoded);
  if (decoded.version != kHostVersion || decoded.frames < 0) return false;
  if (mode == HostSectionMode::apply) host_state = decoded;
  return true;
}

}  // namespace

void register_run_state_host() { register_state_host(write_host_section, read_host_section); }

long state_continue_frame() { return long(host_state.frames); }

}  // namespace tw
