/*
 * Watches the CPU fetch the BIOS's disk-ID check, reads the requested ID, matches it against each
 * side's disk header and, under auto-swap, schedules an eject and then an insert over the
 * following frames. The drive's notices (activity, status polls, rewinding) gather during a frame,
 * and fds_hle_frame folds them into one busy flag: it marks loading frames, logs loading spans and
 * steps the swap machine once. fds_hle_configure resolves the two axes from five sources, with
 * later sources taking precedence, and refuses an axis the program cannot support. The runtime
 * record is stored through a field table, and reset keeps its leading axis and anchor fields.
 */
#include "fds/fds_hle.h"

#include <cstdio>
#include <cstring>

#include "base/console.h"
#include "base/event_ring.h"
#include "base/field_table.h"
#include "base/hashes.h"
#include "cart/cartridge.h"
#include "cart/mapper.h"
#include "fds/bios_check.h"
#include "fds/disk_save.h"
#include "fds/disk_sides.h"
#include "fds/ram_adapter.h"

namespace tw {

namespace {

// Event codes for the ring; each call site chooses its own two detail words.
enum HleEvent : u16 {
  kHleConfig = 1,
  kHleKeep = 2,
  kHleSwap = 3,
  kHleAmbiguous = 4,
  kHleNoMatch = 5,
  kHleWait = 6,
  kHleEject = 7,
  kHleInsert = 8,
  kHleCancel = 9,
};
// Bit flags that the note functions OR in during a frame; fds_hle_frame reads them and clears
// them.
enum Activity : u8 { kActRequest = 1, kActDrive = 2, kActRewind = 4 };
// A swap steps Idle, then EjectDue, then InsertDue, then Idle again, with at most one step per
// frame.
enum SwapState : u8 { kSwapIdle = 0, kEjectDue = 1, kInsertDue = 2 };

constexpr u16 kStandardIdCheck = 0xE445;
constexpr u8 kStandardSignature[] = {0x20, 0xE3, 0xE6};
constexpr u8 kJsr = 0x20;
constexpr u16 kBiosBase = 0xE000;
// Frames after an ID request that still count as busy.
constexpr u8 kQuietAfterRequest = 60;
// A span closes on its 31st consecutive frame without loading.
constexpr u32 kSpanCloseFrames = 31;
constexpr u32 kWaitPollFrames = 20;
// A gap of more than 30 frames without polls discards the poll count, so polling frames need not
// be consecutive.
constexpr u32 kPollGiveUp = 30;
// With a hold of 3, the insert lands on the third frame after the eject frame, so the drive stays
// empty for three frames.
constexpr u8 kSwapHold = 3;
constexpr u8 kBumpHold = 10;
// Side masks are u32, so only the first 32 sides can match.
constexpr u32 kMaxMatchedSides = 32;
constexpr size_t kIdBytes = 10;
// The ID's offset from the block-code byte that disk_header_of returns; 15 + 10 stays within the
// 56 bytes it guarantees.
constexpr size_t kIdOffset = 15;
// Marks "no side"; fds_hle_reset uses it so that 0 does not name side 0.
constexpr u8 kNone = 255;

// The layer's runtime record; the save-state image, the hash step and nothing else come from its
// field table.
struct HleState {
  u8 auto_swap;
  u8 fast_load;
  // 0 means no anchor; the CPU-read hook and auto-swap are then disabled.
  u16 id_check;
  u8 id_pointer;
  u8 signature_length;
  u8 signature[4];
  u8 activity;
  u8 rewinding;
  u16 polls;
  // Counts down from 60 after each ID request and keeps those frames busy.
  u16 quiet_frames;
  u8 loading;
  u8 span_open;
  u32 span_first;
  u32 span_last;
  u32 span_load_frames;
  u32 span_idle;
  u32 spans;
  u32 requests;
  u8 swap_state;
  // Frames left before insert_after_hold puts the target in.
  u8 hold;
  u8 target;
  u8 taken_out;
  // 0 reinserts the same side on a wait; after that, each wait moves to the next side.
  u8 bump_round;
  u8 manual_action;
  // Set by busy frames and cleared after a wait fires, so each wait needs new drive work since the
  // last one.
  u8 active_since_request;
  u16 poll_frames;
  u16 no_poll_frames;
  u32 swaps;
  u32 bumps;
  u64 anchor_cycle;  // the cycle of the last read at the anchor, 0 none
};

using H = HleState;
// The offsets fix the 80-byte image; bytes 18-19, byte 51 and bytes 72-79 stay zero from the
// memset in store_fds_hle_image.
constexpr Field kHleFields[] = {
    TW_FIELD(H, auto_swap, 0, FieldText::none),
    TW_FIELD(H, fast_load, 1, FieldText::none),
    TW_FIELD(H, id_check, 2, FieldText::none),
    TW_FIELD(H, id_pointer, 4, FieldText::none),
    TW_FIELD(H, signature_length, 5, FieldText::none),
    TW_FIELD(H, signature, 6, FieldText::none),
    TW_FIELD(H, activity, 10, FieldText::none),
    TW_FIELD(H, rewinding, 11, FieldText::none),
    TW_FIELD(H, polls, 12, FieldText::none),
    TW_FIELD(H, quiet_frames, 14, FieldText::none),
    TW_FIELD(H, loading, 16, FieldText::none),
    TW_FIELD(H, span_open, 17, FieldText::none),
    TW_FIELD(H, span_first, 20, FieldText::none),
    TW_FIELD(H, span_last, 24, FieldText::none),
    TW_FIELD(H, span_load_frames, 28, FieldText::none),
    TW_FIELD(H, span_idle, 32, FieldText::none),
    TW_FIELD(H, spans, 36, FieldText::none),
    TW_FIELD(H, requests, 40, FieldText::none),
    TW_FIELD(H, swap_state, 44, FieldText::none),
    TW_FIELD(H, hold, 45, FieldText::none),
    TW_FIELD(H, target, 46, FieldText::none),
    TW_FIELD(H, taken_out, 47, FieldText::none),
    TW_FIELD(H, bump_round, 48, FieldText::none),
    TW_FIELD(H, manual_action, 49, FieldText::none),
    TW_FIELD(H, active_since_request, 50, FieldText::none),
    TW_FIELD(H, poll_frames, 52, FieldText::none),
    TW_FIELD(H, no_poll_frames, 54, FieldText::none),
    TW_FIELD(H, swaps, 56, FieldText::none),
    TW_FIELD(H, bumps, 60, FieldText::none),
    TW_FIELD(H, anchor_cycle, 64, FieldText::none),
};

HleState hle{};

// What the sources say and what came of it; not part of save states.
struct HleSettings {
  // An axis value below 0 means this source left it unset; 1 means on.
  HleAxes sources[kHleSourceCount];
  HleAnchor anchor;
  bool swap_refused = false;
  char status[48] = "HLE OFF";
};
HleSettings settings_of_run;

// Indexed in HleSource order.
const char* const kSourceNames[kHleSourceCount] = {"game.toml", "settings", "env", "cli", "toggle"};

// The first block of a side: a $80 mark after the leading zeros, block code 1 and its 56 bytes.
const u8* disk_header_of(u32 side) {
  // Skips the leading zeros, then requires a $80 mark and 56 bytes after it; an all-zero or short
  // stream gives null.
  const StreamView s = fds_side_stream(side);
  size_t at = 0;
  while (at < s.length && s.bytes[at] == 0) ++at;
  if (at + 1 + 56 > s.length || s.bytes[at] != 0x80 || s.bytes[at + 1] != 1) return nullptr;
  return s.bytes + at + 1;
}

bool every_side_has_header() {
  for (u32 s = 0; s < fds_side_count(); ++s)
    if (!disk_header_of(s)) return false;
  return true;
}

u8 peek_cpu(u16 address) {
  // Internal RAM repeats every 2 KiB.
  if (address < 0x2000) return hw.ram[address & 0x7FF];
  // Addresses from $2000 to $401F read as 0, so no register is touched; a negative cart_peek means
  // nothing answered, which also reads as 0.
  const int value = address >= 0x4020 ? cart_peek(address) : -1;
  return value < 0 ? 0 : u8(value);
}

u32 le32(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }

// Sides whose disk header holds the requested ID; a requested $FF matches anything.
u32 matching_sides(const u8 id[kIdBytes]) {
  u32 mask = 0;
  const u32 sides = fds_side_count() < kMaxMatchedSides ? fds_side_count() : kMaxMatchedSides;
  for (u32 s = 0; s < sides; ++s) {
    const u8* header = disk_header_of(s);
    if (!header) continue;
    bool same = true;
    // For example, an ID of ten $FF bytes matches every side that has a header.
    for (size_t k = 0; k < kIdBytes && same; ++k) same = id[k] == 0xFF || header[kIdOffset + k] == id[k];
    if (same) mask |= 1u << s;
  }
  return mask;
}

u8 drive_side() { return fds_current_side() < 0 ? kNone : u8(fds_current_side()); }

void hle_event(u16 code, u32 b, u32 c) { ring_event_with_detail(kRingFdsHle, code, b, c); }

void record_config() { hle_event(kHleConfig, u32(hle.auto_swap) | u32(hle.fast_load) << 1, hle.id_check); }

void answer_request(u32 mask) {
  hle.bump_round = 0;
  hle.manual_action = 0;
  const int side = fds_current_side();
  // If the side in the drive matches, it stays, even when other sides match too.
  if (side >= 0 && (mask >> side) & 1) {
    hle_event(kHleKeep, u32(side), mask);
  } else if (mask != 0 && (mask & (mask - 1)) == 0) {
    u8 target = 0;
    while (!((mask >> target) & 1)) ++target;
    hle_event(kHleSwap, target, mask);
    hle.target = target;
    hle.swap_state = kEjectDue;
    hle.hold = kSwapHold;
  } else if (mask != 0) {
    // Several or no matches are only logged, and nothing is swapped.
    hle_event(kHleAmbiguous, mask, drive_side());
  } else {
    hle_event(kHleNoMatch, 0, drive_side());
  }
}

void disk_id_request() {
  const u8 p = hle.id_pointer;
  // The zero-page pointer wraps: a pointer at $FF takes its high byte from $00.
  const u16 pointer = u16(hw.ram[p] | hw.ram[u8(p + 1)] << 8);
  u8 id[kIdBytes];
  for (size_t k = 0; k < kIdBytes; ++k) id[k] = peek_cpu(u16(pointer + k));
  const u32 mask = matching_sides(id);
  ++hle.requests;
  hle.activity |= kActRequest;
  hle.quiet_frames = kQuietAfterRequest;
  ring_event_with_detail(kRingFdsIdreq, pointer, mask, drive_side());
  // Logs the ID as bytes 8-9, 0-3 and 4-7.
  ring_event_with_detail(kRingFdsIdbytes, u16(id[8] | id[9] << 8), le32(id), le32(id + 4));
  if (hle.auto_swap) answer_request(mask);
}

void close_span_after_idle() {
  if (!hle.span_open || ++hle.span_idle < kSpanCloseFrames) return;
  ++hle.spans;
  // Clamped to 15 bits because bit 15 carries the fast-load flag.
  const u32 load_frames = hle.span_load_frames > 0x7FFF ? 0x7FFF : hle.span_load_frames;
  ring_event_with_detail(kRingFdsSpan, u16(load_frames | (hle.fast_load ? 0x8000 : 0)), hle.span_first,
                         hle.span_last - hle.span_first + 1);
  hle.span_open = 0;
}

void track_span(u32 frame_number) {
  if (!hle.loading) {
    close_span_after_idle();
    return;
  }
  if (!hle.span_open) {
    hle.span_open = 1;
    hle.span_first = frame_number;
    hle.span_load_frames = 0;
  }
  hle.span_last = frame_number;
  ++hle.span_load_frames;
  hle.span_idle = 0;
}

// taken_out is kNone when the drive was already empty; the state moves to InsertDue either way.
void eject_for_swap() {
  hle.taken_out = drive_side();
  if (fds_current_side() >= 0) {
    hle_event(kHleEject, hle.taken_out, hle.hold);
    // The side is saved before it leaves the drive.
    disk_save_now(kSaveEject);
    fds_eject(kSideByHle);
  }
  hle.swap_state = kInsertDue;
}

void insert_after_hold() {
  if (hle.hold > 0 && --hle.hold > 0) return;
  // The state goes back to idle before the insert is tried, so an occupied drive or a failed
  // insert ends the swap with no retry.
  hle.swap_state = kSwapIdle;
  if (fds_current_side() >= 0 || !fds_insert(hle.target, kSideByHle)) return;
  // Putting the same side back counts as a bump rather than a swap.
  if (hle.target == hle.taken_out)
    ++hle.bumps;
  else
    ++hle.swaps;
  hle_event(kHleInsert, hle.target, hle.bump_round);
}

void clear_poll_counters() { hle.poll_frames = hle.no_poll_frames = 0; }

// A game that keeps polling the drive after a load, with nothing else going on, waits for a disk
// change: the first time the same side goes back in, after that the next one.
void watch_for_waiting(bool busy, u16 polls) {
  if (busy) {
    // After a manual action, busy frames no longer arm waiting until answer_request clears the
    // flag.
    if (!hle.manual_action) hle.active_since_request = 1;
    clear_poll_counters();
    return;
  }
  if (!hle.active_since_request || fds_current_side() < 0) return;
  if (polls > 0) {
    ++hle.poll_frames;
    hle.no_poll_frames = 0;
  } else if (++hle.no_poll_frames > kPollGiveUp) {
    clear_poll_counters();
  }
  // For example, the 20th counted polling frame fires the wait; with three sides, side 2 at
  // bump_round 1 targets side 0.
  if (hle.poll_frames < kWaitPollFrames) return;
  const u32 side = u32(fds_current_side());
  hle.target = u8(hle.bump_round == 0 ? side : (side + 1) % fds_side_count());
  hle_event(kHleWait, hle.target, hle.poll_frames);
  hle.swap_state = kEjectDue;
  hle.hold = kBumpHold;
  // Saturates, so the layer keeps moving to the next side.
  if (hle.bump_round < 255) ++hle.bump_round;
  hle.active_since_request = 0;
  clear_poll_counters();
}

void run_swap_machine(bool busy, u16 polls) {
  switch (hle.swap_state) {
    case kEjectDue: eject_for_swap(); break;
    case kInsertDue: insert_after_hold(); break;
    // Waiting is watched only while no swap is pending.
    default: watch_for_waiting(busy, polls); break;
  }
}

void set_status_text() {
  HleSettings& s = settings_of_run;
  // For example, swap on and fast off gives "HLE SWAP"; a refused swap with both off gives "HLE
  // OFF (NO SWAP)".
  std::snprintf(s.status, sizeof s.status, "HLE%s%s%s%s", hle.auto_swap ? " SWAP" : "", hle.fast_load ? " FAST" : "",
                !hle.auto_swap && !hle.fast_load ? " OFF" : "", s.swap_refused ? " (NO SWAP)" : "");
}

// The highest source that set the axis, or -1 for the default.
int winning_source(int HleAxes::*axis) {
  // Scans from the highest source (toggle) down to game.toml.
  for (int s = kHleSourceCount - 1; s >= 0; --s)
    if (settings_of_run.sources[s].*axis >= 0) return s;
  return -1;
}

const char* swap_refusal() {
  if (!cart.is_disk) return "not a Famicom Disk System program";
  if (hle.id_check == 0) return "no disk-ID check anchor is known for this BIOS";
  if (fds_side_count() <= 1) return "the image has one side";
  if (!every_side_has_header()) return "a side has no readable disk header";
  return nullptr;
}

const char* fast_load_refusal() { return cart.is_disk ? nullptr : "not a Famicom Disk System program"; }

void print_axis(bool first, const char* name, int source, int wanted, const char* refusal) {
  const char* state = refusal ? "REFUSED" : wanted == 1 ? "on" : "off";
  // For example, ", fast-load on (cli)".
  std::printf("%s %s %s (%s)%s%s", first ? "" : ",", name, state, source < 0 ? "default" : kSourceNames[source],
              refusal ? ": " : "", refusal ? refusal : "");
}

// Turning auto-swap off half-way through a swap still leaves the wanted side in the drive.
void finish_cancelled_swap() {
  if (hle.swap_state == kSwapIdle) return;
  // If nothing was ejected yet (EjectDue), clearing the state is enough; if the drive is already
  // empty, the target goes in at once.
  if (hle.swap_state == kInsertDue && fds_current_side() < 0) fds_insert(hle.target, kSideByHle);
  hle.swap_state = kSwapIdle;
}

}  // namespace

HleAnchor hle_anchor_for(const u8* bios, u32 bios_crc, int companion_id_check, int companion_id_pointer) {
  HleAnchor anchor;
  // Only the standard BIOS, known by its CRC, gets the built-in address and three-byte signature,
  // and id_pointer stays 0 for it.
  if (bios_crc == kStandardBiosCrc) {
    anchor.id_check = kStandardIdCheck;
    anchor.signature_length = sizeof kStandardSignature;
    std::memcpy(anchor.signature, kStandardSignature, sizeof kStandardSignature);
  } else if (companion_id_check >= 0 && companion_id_pointer >= 0) {
    anchor.id_check = u16(companion_id_check);
    anchor.id_pointer = u8(companion_id_pointer);
    anchor.signature_length = 1;
    anchor.signature[0] = kJsr;
  } else {
    return {};
  }
  // Rejects an address below $E000 or a signature that would run past the BIOS image.
  if (anchor.id_check < kBiosBase || size_t(anchor.id_check - kBiosBase) + anchor.signature_length > kFdsBiosSize)
    return {};
  // Any failure returns the empty anchor, whose id_check of 0 disables the layer.
  if (std::memcmp(bios + (anchor.id_check - kBiosBase), anchor.signature, anchor.signature_length) != 0) return {};
  return anchor;
}

void fds_hle_set_anchor(const HleAnchor& anchor) {
  settings_of_run.anchor = anchor;
  // The live record holds the copy that the CPU-read hook uses.
  hle.id_check = anchor.id_check;
  hle.id_pointer = anchor.id_pointer;
  hle.signature_length = anchor.signature_length;
  std::memcpy(hle.signature, anchor.signature, sizeof hle.signature);
}

void fds_hle_set_source(HleSource source, const HleAxes& axes) { settings_of_run.sources[source] = axes; }

HleAxes fds_hle_source(HleSource source) { return settings_of_run.sources[source]; }

void fds_hle_configure(bool print) {
  const int swap_source = winning_source(&HleAxes::auto_swap);
  const int fast_source = winning_source(&HleAxes::fast_load);
  const int swap_wanted = swap_source < 0 ? 0 : settings_of_run.sources[swap_source].auto_swap;
  // Only the value 1 turns an axis on; an unset axis counts as 0.
  const int fast_wanted = fast_source < 0 ? 0 : settings_of_run.sources[fast_source].fast_load;
  // A refusal is looked up only for an axis that is wanted.
  const char* swap_refused = swap_wanted == 1 ? swap_refusal() : nullptr;
  const char* fast_refused = fast_wanted == 1 ? fast_load_refusal() : nullptr;
  const u8 auto_swap = swap_wanted == 1 && !swap_refused;
  const u8 fast_load = fast_wanted == 1 && !fast_refused;
  const bool changed = auto_swap != hle.auto_swap || fast_load != hle.fast_load;
  // A pending swap is completed before auto-swap goes off.
  if (hle.auto_swap && !auto_swap) finish_cancelled_swap();
  hle.auto_swap = auto_swap;
  hle.fast_load = fast_load;
  settings_of_run.swap_refused = swap_refused != nullptr;
  set_status_text();
  if (changed) record_config();
  // Nothing is printed when no source set either axis.
  if (!print || (swap_source < 0 && fast_source < 0)) return;
  std::printf("fds hle:");
  print_axis(true, "auto-swap", swap_source, swap_wanted, swap_refused);
  print_axis(false, "fast-load", fast_source, fast_wanted, fast_refused);
  std::printf("\n");
}

const char* fds_hle_status_text() { return settings_of_run.status; }

HleAxisReport fds_hle_auto_swap_report() {
  const int source = winning_source(&HleAxes::auto_swap);
  // Unlike configure, this always reports the refusal, wanted or not.
  return {source < 0 ? "default" : kSourceNames[source], hle.auto_swap != 0, swap_refusal()};
}

HleAxisReport fds_hle_fast_load_report() {
  const int source = winning_source(&HleAxes::fast_load);
  return {source < 0 ? "default" : kSourceNames[source], hle.fast_load != 0, fast_load_refusal()};
}

void fds_hle_on_cpu_read(u16 address) {
  if (hle.id_check == 0) return;
  // The opcode fetch at the anchor stores its cycle; reads at other addresses leave it in place.
  if (address == hle.id_check) {
    hle.anchor_cycle = hw.cycles;
    return;
  }
  // The JSR's operand fetch follows its opcode fetch at once, apart from cycles a DMA took.
  if (address != u16(hle.id_check + 1) || hle.anchor_cycle == 0) return;
  // For example, an opcode at cycle 1000 with no DMA halt needs the operand read at 1001; any
  // other read there clears the mark without a request.
  const bool fetch = hw.cycles == hle.anchor_cycle + 1 + frame.halt_cycles;
  hle.anchor_cycle = 0;
  if (fetch) disk_id_request();
}

void fds_hle_note_activity() { hle.activity |= kActDrive; }

void fds_hle_note_status_poll() {
  // Saturates at 0xFFFF instead of wrapping.
  if (hle.polls < 0xFFFF) ++hle.polls;
}

void fds_hle_note_rewind() {
  // Stays set across frames until fds_hle_note_scanning clears it.
  hle.rewinding = 1;
  hle.activity |= kActRewind;
}

void fds_hle_note_scanning() { hle.rewinding = 0; }

void fds_hle_note_manual_action() {
  // A pending swap is dropped and logged with its target and stage.
  if (hle.swap_state != kSwapIdle) hle_event(kHleCancel, hle.target, hle.swap_state);
  hle.swap_state = kSwapIdle;
  clear_poll_counters();
  hle.active_since_request = 0;
  hle.manual_action = 1;
}

void fds_hle_frame() {
  // Snapshots the per-frame accumulators and clears them for the next frame.
  const u8 activity = hle.activity;
  const u16 polls = hle.polls;
  hle.activity = 0;
  hle.polls = 0;
  const bool busy = activity != 0 || hle.rewinding || hle.quiet_frames > 0;
  // Frames with a swap pending also count as loading.
  hle.loading = busy || hle.swap_state != kSwapIdle;
  // Decremented after busy is worked out, so a request keeps 60 frames busy.
  if (hle.quiet_frames > 0) --hle.quiet_frames;
  // Spans are tracked even with auto-swap off.
  track_span(frame.frames);
  if (hle.auto_swap) run_swap_machine(busy, polls);
}

bool fds_hle_loading() { return hle.loading; }

bool fds_hle_fast_loading() { return hle.fast_load && hle.loading; }

HleStats fds_hle_stats() {
  return {hle.auto_swap != 0,
          hle.fast_load != 0,
          hle.id_check != 0,
          hle.loading != 0,
          hle.swap_state != kSwapIdle ? int(hle.target) : -1,
          hle.swaps,
          hle.bumps,
          hle.spans,
          hle.requests};
}

void fds_hle_reset() {
  const HleState kept = hle;
  hle = {};
  // Restores every field before activity, that is the axes and the anchor.
  std::memcpy(&hle, &kept, offsetof(HleState, activity));
  hle.target = hle.taken_out = kNone;
  // Logged only when either axis is on.
  if (hle.auto_swap || hle.fast_load) record_config();
}

u64 fds_hle_hash_step(u64 h) {
  // With auto-swap off, the layer leaves the hash unchanged.
  if (!hle.auto_swap) return h;
  for (const u64 v : {u64(hle.swap_state), u64(hle.hold), u64(hle.target), u64(hle.active_since_request),
                      u64(hle.bump_round), u64(hle.manual_action), u64(hle.taken_out), u64(hle.poll_frames & 0xFF),
                      u64(hle.poll_frames >> 8), u64(hle.no_poll_frames & 0xFF), u64(hle.no_poll_frames >> 8),
                      u64(hle.quiet_frames & 0xFF), u64(hle.rewinding), u64(165)})
    h = horner_step(h, v);
  return h;
}

void store_fds_hle_image(u8* image) {
  // Zeroes the padding bytes and the tail that no field covers.
  std::memset(image, 0, kHleStateImageSize);
  store_fields(kHleFields, &hle, image);
}

void load_fds_hle_image(const u8* image) {
  u8 merged[kHleStateImageSize];
  // Starts from the live image, so the first kHleKeptImageBytes keep their live values and only
  // the rest come from the state.
  store_fds_hle_image(merged);
  std::memcpy(merged + kHleKeptImageBytes, image + kHleKeptImageBytes, kHleStateImageSize - kHleKeptImageBytes);
  load_fields(kHleFields, merged, &hle);
}

}  // namespace tw
