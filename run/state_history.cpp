/*
 * Keeps a rolling record of machine states for rewinding, each cut into pages of kHistoryPageSize
 * bytes that are either shared with the state before it or deflated with zlib. keep_history_state
 * saves the machine into `scratch` and compares each page with `newest`, which holds the last kept
 * state inflated. A page whose bytes match reuses the previous state's pointer; any other page is
 * deflated anew. `bytes` counts each page once, so dropping or forgetting a state subtracts only
 * the pages no other state holds. After forget_history_after clears `newest`, the next keep
 * inflates the newest remaining state again before it compares.
 */
#include "run/state_history.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "persist/cyc_state.h"

namespace tw {

namespace {

// Level 1: a page deflates in a few microseconds, and higher levels gain little on picture data.
constexpr int kDeflateLevel = 1;

// What a page costs beyond its bytes: its record and the allocations behind it.
constexpr size_t kPageOverhead = sizeof(HistoryPage) + 32;

// snprintf truncates the reason to the buffer and terminates it; returning false lets callers
// write `return fail(...)`.
bool fail(std::span<char> error, const char* reason) {
  std::snprintf(error.data(), error.size(), "%s", reason);
  return false;
}

size_t state_list_cost(const HistoryState& state) {
  // Only the record and its pointer list; the pages are counted as they are created.
  return sizeof(HistoryState) + state.pages.size() * sizeof(state.pages[0]);
}

std::shared_ptr<const HistoryPage> deflate_page(const u8* bytes, size_t length) {
  auto page = std::make_shared<HistoryPage>();
  // compressBound is zlib's worst case, so compress2 never runs short of room; the buffer is
  // trimmed to the real size afterwards.
  uLongf deflated_length = compressBound(uLong(length));
  page->deflated.resize(deflated_length);
  if (compress2(page->deflated.data(), &deflated_length, bytes, uLong(length), kDeflateLevel) != Z_OK) return nullptr;
  page->deflated.resize(deflated_length);
  page->deflated.shrink_to_fit();
  page->length = u32(length);
  return page;
}

// Pages inflate in order into consecutive runs of `out`; any page that fails or comes out at other
// than its recorded length, or a total other than state.length, yields false.
bool inflate_state(const HistoryState& state, std::vector<u8>& out) {
  out.resize(state.length);
  size_t at = 0;
  for (const auto& page : state.pages) {
    uLongf length = page->length;
    if (uncompress(out.data() + at, &length, page->deflated.data(), uLong(page->deflated.size())) != Z_OK ||
        length != page->length)
      return false;
    at += length;
  }
  return at == state.length;
}

// Pages that only the oldest state holds go with it.
void drop_oldest(StateHistory& history) {
  const HistoryState& oldest = history.states.front();
  // The loop binds by reference, so use_count is not raised by it: a count of 1 means only this
  // state holds the page.
  for (const auto& page : oldest.pages)
    if (page.use_count() == 1) history.bytes -= page->deflated.size() + kPageOverhead;
  history.bytes -= state_list_cost(oldest);
  history.states.pop_front();
  // With no state left, the bytes in `newest` would describe nothing, and the next keep must not
  // compare against them.
  if (history.states.empty()) history.newest.clear();
}

// The newest state whole again after a rewind dropped the one `newest` held.
bool refresh_newest(StateHistory& history) {
  if (history.states.empty() || !history.newest.empty()) return true;
  return inflate_state(history.states.back(), history.newest);
}

}  // namespace

void start_history(StateHistory& history, int interval, size_t budget) {
  history.states.clear();
  history.bytes = 0;
  history.newest.clear();
  // At least 1, so the modulo in keep_history_state never divides by zero.
  history.interval = std::max(interval, 1);
  history.budget = budget;
}

bool keep_history_state(StateHistory& history, long frame, std::span<char> error) {
  // The first state is kept whatever its frame, so that a history started by a loaded state reaches it.
  if (frame % history.interval != 0 && !history.states.empty()) return true;
  // States stay in strictly increasing frame order, which history_state_at_or_before relies on for
  // its binary search.
  if (!history.states.empty() && history.states.back().frame >= frame) return true;
  if (!save_state_to_memory(history.scratch, error)) return false;
  // Must run before the comparison below, since `newest` is empty after a rewind.
  if (!refresh_newest(history)) return fail(error, "the history could not be read back");
  const std::vector<u8>& state = history.scratch;
  const HistoryState* previous = history.states.empty() ? nullptr : &history.states.back();
  HistoryState kept{frame, state.size(), {}};
  // Ceiling division: a 10000-byte state takes 3 pages of 4096, 4096 and 1808 bytes.
  kept.pages.reserve((state.size() + kHistoryPageSize - 1) / kHistoryPageSize);
  size_t added = 0;
  for (size_t at = 0, index = 0; at < state.size(); at += kHistoryPageSize, ++index) {
    const size_t length = std::min(kHistoryPageSize, state.size() - at);
    // The length check matters when the state's size changed: a short last page of the previous
    // state must not be shared as a full page.
    const bool unchanged = previous && index < previous->pages.size() && at + length <= history.newest.size() &&
                           previous->pages[index]->length == length &&
                           std::memcmp(state.data() + at, history.newest.data() + at, length) == 0;
    if (unchanged) {
      kept.pages.push_back(previous->pages[index]);
      continue;
    }
    auto page = deflate_page(state.data() + at, length);
    if (!page) return fail(error, "a history page could not be deflated");
    // Only new pages add to the count; a shared page is already counted under the state that
    // created it.
    added += page->deflated.size() + kPageOverhead;
    kept.pages.push_back(std::move(page));
  }
  history.bytes += added + state_list_cost(kept);
  history.states.push_back(std::move(kept));
  // The swap leaves `newest` equal to the state just kept and gives `scratch` the old buffer to
  // reuse; the budget loop that follows always leaves at least one state.
  history.newest.swap(history.scratch);
  while (history.bytes > history.budget && history.states.size() > 1) drop_oldest(history);
  return true;
}

const HistoryState* history_state_at_or_before(const StateHistory& history, long frame) {
  // upper_bound finds the first state newer than `frame`. With states at 0, 4 and 8, a query for 6
  // lands on 8 and returns 4; a query below 0 lands on the first and returns null.
  const auto after = std::upper_bound(history.states.begin(), history.states.end(), frame,
                                      [](long f, const HistoryState& state) { return f < state.frame; });
  return after == history.states.begin() ? nullptr : &*(after - 1);
}

bool load_history_state(StateHistory& history, const HistoryState& state, std::span<char> error) {
  // Inflated into `scratch`, which keep_history_state also uses, so the loaded bytes stay valid
  // only until the next keep.
  if (!inflate_state(state, history.scratch)) return fail(error, "the history could not be read back");
  return load_state_from_memory(history.scratch.data(), history.scratch.size(), error);
}

void forget_history_after(StateHistory& history, long frame) {
  bool dropped = false;
  // Pages are released with the same use_count accounting as drop_oldest, newest state first.
  while (!history.states.empty() && history.states.back().frame > frame) {
    const HistoryState& newest = history.states.back();
    for (const auto& page : newest.pages)
      if (page.use_count() == 1) history.bytes -= page->deflated.size() + kPageOverhead;
    history.bytes -= state_list_cost(newest);
    history.states.pop_back();
    dropped = true;
  }
  // `newest` no longer matches the back state; refresh_newest rebuilds it at the next keep.
  if (dropped) history.newest.clear();
}

long oldest_history_frame(const StateHistory& history) {
  return history.states.empty() ? -1 : history.states.front().frame;
}

}  // namespace tw
