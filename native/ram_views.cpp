/*
 * Tracks which compiled RAM views may run. Each view's state is kept beside two offset-indexed
 * lists: views by entry offset, and expected bytes by covered offset. reset_views builds these
 * lists, and a view is usable only if every entry and run lies in covered memory. find_view
 * validates lazily against memory. run_view chains views while they keep validating. code_store,
 * reached through note_disk_ram_store for disk RAM, turns any view whose bytes are overwritten
 * back to unknown, so the view is compared again on its next entry.
 */
#include "native/ram_views.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

#include "base/event_ring.h"
#include "cart/cartridge.h"
#include "cart/mapper.h"
#include "native/capture_log.h"

namespace tw {

// Marks each covered offset that lies inside a run of any usable view, so that a store elsewhere
// skips the byte index.
u8 view_code_stored = 0;
u8 view_code_map[kCoveredOffsets];

namespace views_detail {
bool any_usable = false;
}

namespace {

// One byte a view was compiled from, filed under its covered offset.
struct ExpectedByte {
  u32 view;
  u8 value;
};

// Lists per covered offset, stored back to back: the items of offset o are [start[o], start[o + 1]).
template <typename Item>
struct OffsetLists {
  std::vector<u32> start;
  std::vector<Item> items;

  // Counting sort into compressed lists, keeping input order within each offset. For example,
  // pairs (2,a), (0,b), (2,c) give the starts [0,1,1,3,…] and the items [b,a,c].
  void build(const std::vector<std::pair<u32, Item>>& pairs) {
    start.assign(kCoveredOffsets + 1, 0);
    for (const auto& [offset, item] : pairs) ++start[offset + 1];
    for (u32 o = 0; o < kCoveredOffsets; ++o) start[o + 1] += start[o];
    items.resize(pairs.size());
    std::vector<u32> next(start.begin(), start.end() - 1);
    for (const auto& [offset, item] : pairs) items[next[offset]++] = item;
  }
  // A list that was never built counts as empty at every offset.
  bool empty_at(u32 offset) const { return start.empty() || start[offset] == start[offset + 1]; }
  const Item* begin_at(u32 offset) const { return items.data() + start[offset]; }
  const Item* end_at(u32 offset) const { return items.data() + start[offset + 1]; }
};

struct ViewTables {
  const RamView* views = nullptr;
  u32 count = 0;
  std::vector<u8> states;
  OffsetLists<u32> entry_index;
  OffsetLists<ExpectedByte> byte_index;
  ViewCounters counters{};
  u64 frame_entries = 0;
  u64 frame_validated = 0;
};
ViewTables tables;

// Internal RAM offsets read the array directly. Other offsets are mapped back to a CPU address and
// peeked, which has no side effects.
u8 covered_byte(u32 offset) { return offset < kDiskRamOffset ? hw.ram[offset] : peek_memory(covered_address(offset)); }

// The offsets of a run, when they are consecutive covered offsets that stay clear of the stack page.
bool run_is_usable(const ViewRun& run) {
  // The last address is summed in u32 so that a run ending past 0xFFFF is refused rather than
  // wrapping.
  const u32 last = u32(run.address) + run.length - 1;
  if (run.length == 0 || last > 0xFFFF) return false;
  const int first_offset = covered_offset(run.address);
  const int last_offset = covered_offset(u16(last));
  // The offset span must equal the address span. For example, a run at 0x7FE of length 4 ends at
  // 0x801, which has no covered offset, so the run is refused.
  if (first_offset < 0 || last_offset < 0 || u32(last_offset - first_offset) != last - run.address) return false;
  // Runs touching 0x100–0x1FF are refused. A run from 0xF0 to 0x20F is refused too, since it
  // starts below 0x200 and ends past 0xFF.
  return run.address >= 0x200 || last <= 0xFF;
}

bool view_is_usable(const RamView& view) {
  for (u32 i = 0; i < view.entry_count; ++i)
    if (covered_offset(view.entries[i]) < 0) return false;
  for (u32 i = 0; i < view.run_count; ++i)
    if (!run_is_usable(view.runs[i])) return false;
  return true;
}

// Expected bytes are consumed run after run, the same order reset_views files them in.
bool memory_matches(const RamView& view) {
  const u8* expected = view.expected;
  for (u32 r = 0; r < view.run_count; ++r) {
    const u32 offset = u32(covered_offset(view.runs[r].address));
    for (u32 i = 0; i < view.runs[r].length; ++i)
      if (covered_byte(offset + i) != *expected++) return false;
  }
  return true;
}

bool validate(u32 view, u16 pc) {
  if (memory_matches(tables.views[view])) {
    tables.states[view] = kViewValid;
    ++tables.counters.validated;
    ++tables.frame_validated;
    ring_event(kRingViewValid, pc, view);
    return true;
  }
  tables.states[view] = kViewInvalid;
  ++tables.counters.rejected;
  ring_event(kRingViewReject, pc, view);
  return false;
}

// The names follow ViewState's values 0–3.
const char* state_name(u8 state) {
  static const char* const kNames[] = {"unknown", "valid", "invalid", "unusable"};
  return state < 4 ? kNames[state] : "?";
}

}  // namespace

int covered_offset(u16 address) { return covered_offset(address, cart.is_disk != 0); }

u8 peek_memory(u16 address) {
  const int value = cart_peek(address);
  return value < 0 ? 0 : u8(value);
}

// Views that fail view_is_usable stay unusable until the next reset: invalidate_views and
// code_store never move them. When no view is usable, the index lists are left empty.
void reset_views(const RamView* views, u32 count) {
  tables.views = views;
  tables.count = views ? count : 0;
  tables.states.assign(tables.count, kViewUnusable);
  tables.counters = {};
  tables.counters.compiled = tables.count;
  tables.frame_entries = tables.frame_validated = 0;
  view_code_stored = 0;
  std::fill(std::begin(view_code_map), std::end(view_code_map), 0);
  std::vector<std::pair<u32, u32>> entries;
  std::vector<std::pair<u32, ExpectedByte>> bytes;
  for (u32 v = 0; v < tables.count; ++v) {
    const RamView& view = views[v];
    if (!view_is_usable(view)) continue;
    tables.states[v] = kViewUnknown;
    ++tables.counters.usable;
    for (u32 i = 0; i < view.entry_count; ++i) entries.push_back({u32(covered_offset(view.entries[i])), v});
    const u8* expected = view.expected;
    for (u32 r = 0; r < view.run_count; ++r) {
      const u32 offset = u32(covered_offset(view.runs[r].address));
      for (u32 i = 0; i < view.runs[r].length; ++i) {
        bytes.push_back({offset + i, {v, *expected++}});
        view_code_map[offset + i] = 1;
      }
    }
  }
  tables.entry_index = {};
  tables.byte_index = {};
  views_detail::any_usable = tables.counters.usable > 0;
  if (views_detail::any_usable) {
    tables.entry_index.build(entries);
    tables.byte_index.build(bytes);
  }
  reset_ram_instruction_count();
}

void reset_build_views() {
  const BuildRecord* program = compiled_program();
  reset_views(program ? program->ram_views : nullptr, program ? program->ram_view_count : 0);
}

void invalidate_views() {
  for (u8& state : tables.states)
    if (state != kViewUnusable) state = kViewUnknown;
}

// A view already valid is preferred, so no memory comparison is made. Unknown views are then
// compared in list order, and the first match wins. Invalid views are passed over until a store at
// one of their bytes makes them unknown again.
int find_view(u16 pc) {
  const int offset = covered_offset(pc);
  if (offset < 0 || tables.entry_index.empty_at(u32(offset))) return -1;
  const u32* first = tables.entry_index.begin_at(u32(offset));
  const u32* last = tables.entry_index.end_at(u32(offset));
  for (const u32* v = first; v != last; ++v)
    if (tables.states[*v] == kViewValid) return int(*v);
  for (const u32* v = first; v != last; ++v)
    if (tables.states[*v] == kViewUnknown && validate(*v, pc)) return int(*v);
  return -1;
}

void run_view(int index) {
  while (index >= 0) {
    ++tables.counters.entries;
    ++tables.frame_entries;
    // Cleared before each run so that the exit counted below belongs to this view alone.
    view_code_stored = 0;
    tables.views[index].run();
    if (view_code_stored) {
      ++tables.counters.block_exits_after_code_stores;
      ring_event(kRingViewExit, cpu.pc, u32(index));
    }
    if (frame.stop || cpu.jammed) return;
    // The next view is looked for at the pc this view left; a -1 ends the chain.
    index = find_view(cpu.pc);
  }
}

// For each view expecting a byte here, a valid view loses its validity and is counted. An invalid
// view also becomes unknown, since the new byte may now match it. expected_here records whether
// any view was compiled with the stored value.
void code_store(u32 offset, u8 value) {
  const u16 address = covered_address(offset);
  const ExpectedByte* first = tables.byte_index.begin_at(offset);
  const ExpectedByte* last = tables.byte_index.end_at(offset);
  bool expected_here = false;
  for (const ExpectedByte* pair = first; pair != last; ++pair) {
    expected_here = expected_here || pair->value == value;
    u8& state = tables.states[pair->view];
    if (state == kViewValid) {
      state = kViewUnknown;
      ++tables.counters.invalidated_by_stores;
      view_code_stored = 1;
      ring_event(kRingViewInvalid, address, pair->view);
    } else if (state == kViewInvalid) {
      state = kViewUnknown;
    }
  }
  // With capture on, a store of a value that no view expected is noted with the image of the first
  // view listed at this offset.
  if (capture_on() && !expected_here && first != last)
    note_volatile_store(address, value, tables.views[first->view].image, 1);
}

// Only disk RAM 0x6000–0xDFFF is covered here; e.g. 0x6000 becomes offset 0x800. A store of the
// byte already in memory changes no code, so it is skipped.
void note_disk_ram_store(u16 address, u8 value) {
  if (address < 0x6000 || address >= 0xE000) return;
  const u32 offset = address - 0x5800u;
  if (view_code_map[offset] && peek_memory(address) != value) code_store(offset, value);
}

const ViewCounters& view_counters() { return tables.counters; }

void record_view_frame() {
  // The per-frame counts saturate to the widths of the ring event's fields.
  const u16 validated = tables.frame_validated > 0xFFFF ? 0xFFFF : u16(tables.frame_validated);
  const u32 entries = tables.frame_entries > 0xFFFFFFFFu ? 0xFFFFFFFFu : u32(tables.frame_entries);
  ring_event(kRingViewFrame, validated, entries);
  tables.frame_entries = tables.frame_validated = 0;
}

std::string view_list_text(const RamView* views, u32 count) {
  std::string text = "# RAM views: index hash first-last entries folded-bytes runs state\n";
  // States are shown only when these are the views last passed to reset_views.
  const bool has_states = views && tables.views == views;
  for (u32 v = 0; views && v < count; ++v) {
    const RamView& view = views[v];
    u32 folded_bytes = 0;
    for (u32 r = 0; r < view.run_count; ++r) folded_bytes += view.runs[r].length;
    const u16 first = view.entry_count ? view.entries[0] : 0;
    const u16 last = view.entry_count ? view.entries[view.entry_count - 1] : 0;
    char line[128];
    std::snprintf(line, sizeof line, "view %u %08X %04X-%04X %u %u %u %s\n", v, view.hash, first, last,
                  unsigned(view.entry_count), folded_bytes, unsigned(view.run_count),
                  has_states && v < tables.states.size() ? state_name(tables.states[v]) : "-");
    text += line;
  }
  return text;
}

}  // namespace tw
