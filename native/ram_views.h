#pragma once
// RAM views: compiled code of program code that runs from RAM, entered only while the bytes it was
// compiled from are in memory. A view is compared with memory once on entry and stays valid until a
// store changes one of its bytes; then it is unknown again and compared afresh on its next entry.
#include <string>

#include "base/types.h"
#include "machine/ram_code_watch.h"
#include "native/build_record.h"

namespace tw {

// The covered offset of a CPU address, or -1.
inline int covered_offset(u16 address, bool disk) {
  if (address < 0x800) return address;
  if (disk && address >= 0x6000 && address < 0xE000) return address - 0x5800;
  return -1;
}
int covered_offset(u16 address);
inline u16 covered_address(u32 offset) { return u16(offset < kDiskRamOffset ? offset : offset + 0x5800); }
// The byte at a CPU address, read without side effects; 0 where nothing is mapped.
u8 peek_memory(u16 address);

enum ViewState : u8 { kViewUnknown = 0, kViewValid = 1, kViewInvalid = 2, kViewUnusable = 3 };

struct ViewCounters {
  u32 compiled;
  u32 usable;
  u64 entries;
  u64 validated;
  u64 rejected;
  u64 invalidated_by_stores;
  u64 block_exits_after_code_stores;
};

// Set when a store changed the code of a valid view. The running view checks it beside `stop` before
// each instruction and returns there; the frame itself goes on.
extern u8 view_code_stored;

// Rebuilds the tables for these views and zeroes every counter; usable views start unknown.
void reset_views(const RamView* views, u32 count);
// reset_views with the views of the compiled program (none without one).
void reset_build_views();

namespace views_detail {
extern bool any_usable;
}
// Asked before every step that no native code takes.
inline bool views_usable() { return views_detail::any_usable; }

// Memory changed without passing the write dispatch (a save state was loaded): every valid or invalid
// view is unknown again and compared on its next entry.
void invalidate_views();

// A view that may run at pc now (validating unknown views listed there), or -1.
int find_view(u16 pc);
// Runs the view, then whichever view validates at the new pc, until none does or a stop comes.
void run_view(int index);

const ViewCounters& view_counters();

// The event-ring record of the views entered and validated in the frame; starts the next frame's count.
void record_view_frame();

// The view list: one line per view with its state ("-" before the views were reset).
std::string view_list_text(const RamView* views, u32 count);

}  // namespace tw
