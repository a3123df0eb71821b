/*
 * Keeps a fixed-capacity ring of debug event records, each stamped with the CPU cycle and frame
 * count, plus a per-kind total. Three kinds fold repeats within a frame into the newest record by
 * counting in its c field; the other kinds either leave c at zero or carry a third detail in it.
 * ring_dump prints a header, the nonzero totals and every held record within a frame range,
 * decoding each kind's packed fields. Setting TARNOWICK_CYC_RING_DUMP registers a dump to that
 * path at process exit.
 */
#include "base/event_ring.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "base/console.h"
#include "base/plain_file.h"

namespace tw {

namespace {

// Allocated on the first recorded event and never freed; ring_clear keeps it.
std::unique_ptr<RingRecord[]> ring_storage;
// Counts records ever written, not folded repeats; the slot of record i is i % kRingCapacity, so
// older records are overwritten once the count passes capacity.
u64 ring_written = 0;
// Incremented for every accepted event, folded or not, so totals can exceed the records held.
u64 ring_totals[kRingKindCount];
std::string ring_exit_path;
bool ring_muted = false;

// Indexed by kind number, both in the totals line and in each record line of the dump.
const char* const kKindNames[kRingKindCount] = {
    "none",       "fds.read",  "fds.write",  "fds.irq",     "fds.ack",      "fds.byte",  "fds.motor",
    "fds.rewind", "fds.ready", "fds.end",    "fds.side",    "fds.crc",      "fds.wrun",  "fds.wblock",
    "fds.save",   "fds.load",  "view.valid", "view.reject", "view.invalid", "view.exit", "ram.interp",
    "view.frame", "fds.env",   "fds.audio",  "fds.idreq",   "fds.idbytes",  "fds.span",  "fds.hle",
    "mod.hook",   "mod.call",  "mod.fail",   "state",       "video",
};

// Kinds whose c is a third detail rather than a repeat count.
bool c_is_detail(u16 kind) { return (kind >= 12 && kind <= 15) || (kind >= 24 && kind <= 32); }

// Only valid once ring_written is above zero.
RingRecord& newest() { return ring_storage[(ring_written - 1) % kRingCapacity]; }

// Folding needs the same kind and frame, the same a except for ram.interp, and the same b except
// for fds.env; c saturated at 0xFFFFFFFF starts a new record instead of wrapping. Three matching
// fds.read events in one frame make one record with c = 2, printed as x3.
bool folds_into_newest(u16 kind, u16 a, u32 b) {
  if (kind != kRingFdsRead && kind != kRingRamInterp && kind != kRingFdsEnv) return false;
  if (ring_written == 0) return false;
  const RingRecord& last = newest();
  return last.kind == kind && last.frame == frame.frames && (kind == kRingRamInterp || last.a == a) &&
         (kind == kRingFdsEnv || last.b == b) && last.c != 0xFFFFFFFFu;
}

// An index past the list gives "?".
const char* pick(unsigned index, std::initializer_list<const char*> words) {
  return index < words.size() ? words.begin()[index] : "?";
}

void print_detail(std::FILE* out, const RingRecord& r) {
  const u32 a = r.a, b = r.b, c = r.c;
  switch (r.kind) {
    case kRingFdsRead:
    case kRingFdsWrite: std::fprintf(out, "%04X %02X", a, b & 0xFF); break;
    case kRingFdsIrq: std::fprintf(out, "%s%s", b & 1 ? "timer" : "", b & 2 ? "disk" : ""); break;
    case kRingFdsAck: std::fprintf(out, "%04X cleared=%s%s", a, b & 1 ? "timer " : "", b & 2 ? "disk" : ""); break;
    case kRingFdsByte:
      // b holds the disk position in its low 24 bits and the byte in its top 8; a is a flag set,
      // bit 0 choosing wrote over read.
      std::fprintf(out, "pos=%u %s=%02X%s%s%s%s%s", b & 0xFFFFFF, a & 1 ? "wrote" : "read", b >> 24,
                   a & 2 ? " gap-end" : "", a & 4 ? " transfer" : "", a & 8 ? " irq" : "", a & 16 ? " crc" : "",
                   a & 32 ? " stored" : "");
      break;
    case kRingFdsMotor: std::fprintf(out, "%s%s", b ? "on" : "off", a ? " (end of side)" : ""); break;
    case kRingFdsRewind: std::fprintf(out, "delay=%u", b); break;
    case kRingFdsReady: std::fprintf(out, "pos=%u", b); break;
    case kRingFdsEnd: std::fprintf(out, "length=%u", b); break;
    case kRingFdsSide:
      // Side number 255 stands for an empty drive.
      if (b == 255)
        std::fprintf(out, "ejected");
      else
        std::fprintf(out, "side %u inserted", b);
      std::fprintf(out, "%s", a == 1 ? " (power-on)" : a == 2 ? " (hle)" : "");
      break;
    case kRingFdsCrc: std::fprintf(out, "%s acc=%04X", a ? "bad" : "good", b & 0xFFFF); break;
    // b packs the side in its top 8 bits and the starting position in its low 24.
    case kRingFdsWrun: std::fprintf(out, "side=%u from=%u stored=%u changed=%u", b >> 24, b & 0xFFFFFF, c, a); break;
    case kRingFdsWblock: std::fprintf(out, "side=%u code=%u mark=%u length=%u", a >> 8, a & 0xFF, b, c); break;
    case kRingFdsSave:
      std::fprintf(out, "%s (%s) sides=%u bytes=%u", a & 1 ? "saved" : "FAILED",
                   pick(a / 2, {"?", "idle", "eject", "exit", "timeout"}), b, c);
      break;
    case kRingFdsLoad: std::fprintf(out, "%s sides=%u bytes=%u", a ? "mesen-ips" : "save-file", b, c); break;
    case kRingViewValid:
    case kRingViewReject:
    case kRingViewExit: std::fprintf(out, "pc=%04X view=%u", a, b); break;
    case kRingViewInvalid: std::fprintf(out, "store=%04X view=%u", a, b); break;
    case kRingRamInterp: std::fprintf(out, "pc=%04X chunk=%04X", a, b); break;
    case kRingViewFrame: std::fprintf(out, "entries=%u validated=%u", b, a); break;
    case kRingFdsEnv: std::fprintf(out, "%s gain=%u", a ? "mod" : "volume", b); break;
    case kRingFdsAudio: std::fprintf(out, "wave_steps=%u mod_steps=%u", b, a); break;
    case kRingFdsIdreq:
      std::fprintf(out, "id@%04X matches=%X drive=", a, b);
      if (c == 255)
        std::fprintf(out, "empty");
      else
        std::fprintf(out, "%u", c);
      break;
    case kRingFdsIdbytes:
      // Ten ID bytes, lowest byte first: four from b, four from c, then two from a.
      std::fprintf(out, "id=%02X %02X %02X %02X %02X %02X %02X %02X %02X %02X", b & 0xFF, (b >> 8) & 0xFF,
                   (b >> 16) & 0xFF, b >> 24, c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, c >> 24, a & 0xFF, a >> 8);
      break;
    case kRingFdsSpan:
      // a holds the load frame count in its low 15 bits and the fast flag in bit 15.
      std::fprintf(out, "first=%u frames=%u load_frames=%u%s", b, c, a & 0x7FFF, a & 0x8000 ? " fast" : "");
      break;
    case kRingFdsHle:
      switch (a) {
        case 1: std::fprintf(out, "config auto_swap=%u fast_load=%u id_check=%04X", b & 1, (b >> 1) & 1, c); break;
        case 2: std::fprintf(out, "keep side=%u matches=%X", b, c); break;
        case 3: std::fprintf(out, "swap side=%u matches=%X", b, c); break;
        case 4: std::fprintf(out, "ambiguous matches=%X drive=%u", b, c); break;
        case 5: std::fprintf(out, "nomatch drive=%u", c); break;
        case 6: std::fprintf(out, "wait put_back=%u poll_frames=%u", b, c); break;
        case 7: std::fprintf(out, "eject side=%u hold=%u", b, c); break;
        case 8: std::fprintf(out, "insert side=%u round=%u", b, c); break;
        case 9: std::fprintf(out, "cancel side=%u step=%u", b, c); break;
        default: std::fprintf(out, "code=%u value=%u length=%u", a, b, c); break;
      }
      break;
    case kRingModHook: std::fprintf(out, "site=%u pc=%04X fired=%u handled=%u", b & 0xFFFF, a, c, b >> 16); break;
    case kRingModCall: std::fprintf(out, "routine=%04X calls=%u instructions=%u", a, b, c); break;
    case kRingModFail:
      std::fprintf(out, "routine=%04X %s instructions=%u", a, pick(b, {"?", "budget", "stack", "jam"}), c);
      break;
    case kRingState: std::fprintf(out, "%s frame=%u bytes=%u", pick(a, {"save", "load", "refused"}), b, c); break;
    case kRingVideo: std::fprintf(out, "width=%u mode=%u drawable=%u", a, b, c); break;
    default: std::fprintf(out, "addr=%04X value=%08X", a, b); break;
  }
}

void dump_at_exit() {
  std::FILE* out = open_output_file(ring_exit_path.c_str(), false);
  // Frames 0 to -1 means every held record.
  if (out) ring_dump(out, 0, -1);
  // Reports both a failed open and a failed close on stderr.
  if (!out || !close_output_file(out)) std::fprintf(stderr, "cannot write %s\n", ring_exit_path.c_str());
}

}  // namespace

void ring_event(u16 kind, u16 a, u32 b) {
  if (kind >= kRingKindCount || ring_muted) return;
  // Counted before folding, so a muted ring also stops its totals.
  ++ring_totals[kind];
  if (folds_into_newest(kind, a, b)) {
    RingRecord& last = newest();
    // A folded event keeps the first record's cycle and a but takes the newest b, so fds.env shows
    // its latest gain.
    ++last.c;
    last.b = b;
    return;
  }
  // Left uninitialised: only written slots are ever read, and untouched pages cost nothing.
  if (!ring_storage) ring_storage = std::make_unique_for_overwrite<RingRecord[]>(kRingCapacity);
  // c starts at 0, meaning no repeats; the dump prints c + 1 as the count.
  ring_storage[ring_written % kRingCapacity] = {hw.cycles, frame.frames, kind, a, b, 0};
  ++ring_written;
}

void ring_event_with_detail(u16 kind, u16 a, u32 b, u32 c) {
  if (kind >= kRingKindCount || ring_muted) return;
  ring_event(kind, a, b);
  // The kind check keeps c from landing on an older record of another kind.
  if (newest().kind == kind) newest().c = c;
}

void ring_clear() {
  // Held records become unreachable because ring_dump derives what it holds from ring_written
  // alone.
  ring_written = 0;
  for (u64& total : ring_totals) total = 0;
}

void ring_mute(bool muted) { ring_muted = muted; }

u64 ring_count() { return ring_written; }

u64 ring_total(u16 kind) { return kind < kRingKindCount ? ring_totals[kind] : 0; }

void ring_dump(std::FILE* out, long first, long last) {
  // With ring_written = kRingCapacity + 5, held is the capacity and the oldest index printed is 5.
  const u64 held = ring_written < kRingCapacity ? ring_written : kRingCapacity;
  const u64 oldest = ring_written - held;
  std::fprintf(out, "# cyc event ring: %llu events recorded, %llu held (oldest index %llu), capacity %u\n",
               static_cast<unsigned long long>(ring_written), static_cast<unsigned long long>(held),
               static_cast<unsigned long long>(oldest), kRingCapacity);
  std::fprintf(out, "# totals since power-on (repeats included):");
  // Starts at kind 1, so "none" never appears, and skips kinds with no events.
  for (u16 kind = 1; kind < kRingKindCount; ++kind)
    if (ring_totals[kind])
      std::fprintf(out, " %s=%llu", kKindNames[kind], static_cast<unsigned long long>(ring_totals[kind]));
  std::fprintf(out, "\n# index frame cycle kind detail [xN folded repeats]\n");
  const u64 first_frame = u64(first);
  const u64 last_frame = u64(last);  // -1 becomes the largest value: no limit
  for (u64 index = oldest; index < ring_written; ++index) {
    const RingRecord& r = ring_storage[index % kRingCapacity];
    // Records outside the first..last frame range are skipped, but indexes keep their ring
    // numbering.
    if (r.frame < first_frame || r.frame > last_frame) continue;
    std::fprintf(out, "%llu %u %llu %s ", static_cast<unsigned long long>(index), r.frame,
                 static_cast<unsigned long long>(r.cycle), r.kind < kRingKindCount ? kKindNames[r.kind] : "?");
    print_detail(out, r);
    if (r.c != 0 && !c_is_detail(r.kind)) std::fprintf(out, " x%u", r.c + 1);
    std::fputc('\n', out);
  }
}

void ring_dump_setup() {
  const char* path = std::getenv("TARNOWICK_CYC_RING_DUMP");
  // An unset or empty variable leaves the exit dump off.
  if (!path || !*path) return;
  ring_exit_path = path;
  std::atexit(dump_at_exit);
}

}  // namespace tw
