#pragma once
// The high-level disk layer: it watches the BIOS ask for a disk by its ID and puts the right side in
// the drive, bumps the disk when a game sits polling for a change, and marks loading frames so the
// frame loops may run them unpaced.
#include <cstddef>

#include "base/types.h"
#include "fds/hle_words.h"

namespace tw {

// The sources of the two axes, in rising precedence.
enum HleSource : int { kHleGameToml = 0, kHleSettings, kHleEnv, kHleCli, kHleToggle, kHleSourceCount };

// Where the BIOS calls its disk-ID check: the JSR's address, the zero-page pointer to the requested
// ID, and the bytes that must be there.
struct HleAnchor {
  u16 id_check = 0;  // 0: none
  u8 id_pointer = 0;
  u8 signature_length = 0;
  u8 signature[4] = {};
};

constexpr size_t kHleStateImageSize = 80;
// Loading a state keeps these leading bytes of the live image: the axes and the anchor belong to
// this run, not to the state.
constexpr size_t kHleKeptImageBytes = 6;

struct HleStats {
  bool auto_swap;
  bool fast_load;
  bool anchor_known;
  bool loading;
  int pending_target;  // -1 none
  u32 swaps, bumps, spans, requests;
};

// The anchor a BIOS offers: the standard BIOS's own, else the companion file's keys, when the 8 KiB
// image shows the signature there.
HleAnchor hle_anchor_for(const u8* bios, u32 bios_crc, int companion_id_check, int companion_id_pointer);
void fds_hle_set_anchor(const HleAnchor& anchor);
void fds_hle_set_source(HleSource source, const HleAxes& axes);
HleAxes fds_hle_source(HleSource source);
// Works out the effective axes from the sources; with `print` the "fds hle:" start-up line is
// printed when any source set an axis.
void fds_hle_configure(bool print);
// "HLE SWAP FAST", "HLE OFF", ...
const char* fds_hle_status_text();

// One axis as the menu shows it: the source that decides it ("default" when none does, else
// "game.toml", "settings", "env", "cli" or "toggle"), whether it is in effect, and why it cannot be
// for this program (null when it can).
struct HleAxisReport {
  const char* source;
  bool on;
  const char* unavailable;
};
HleAxisReport fds_hle_auto_swap_report();
HleAxisReport fds_hle_fast_load_report();

// The CPU's reads at $8000 and above while a disk program runs.
void fds_hle_on_cpu_read(u16 address);
// Notices from the drive.
void fds_hle_note_activity();
void fds_hle_note_status_poll();
void fds_hle_note_rewind();
void fds_hle_note_scanning();
// A user's eject or insert: the layer stops second-guessing the drive.
void fds_hle_note_manual_action();

void fds_hle_frame();
bool fds_hle_loading();
// Loading under an effective fast-load: the frame loops skip their pacing.
bool fds_hle_fast_loading();
HleStats fds_hle_stats();

// The adapter's reset: the runtime state clears, the anchor and the axes stay.
void fds_hle_reset();
u64 fds_hle_hash_step(u64 h);
void store_fds_hle_image(u8* image);
void load_fds_hle_image(const u8* image);

}  // namespace tw
