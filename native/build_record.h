#pragma once
// The constant record a code generator emits with its native functions, describing the program
// they were generated from and where they can be entered.
#include "base/types.h"

namespace tw {

// A generated function covering one 1 KiB quarter of a 4 KiB PRG window; it selects its
// instruction by cpu.pc.
using QuarterFunction = void (*)();

constexpr u32 kNativePages = 32;
constexpr u32 kNativeSlots = kNativePages * 8;

// One slot per (PRG 4 KiB page x 8 + CPU window). A slot without bitmap is empty.
struct NativeSlot {
  const u8* entry_bitmap;           // 512 bytes: bit (a & 7) of byte ((a & 0xFFF) >> 3)
  const QuarterFunction* quarters;  // 4 entries, null where a quarter has no code
};

// A compiled RAM view: native code of a piece of program code that was seen in RAM, tied to the
// exact bytes it was compiled from. Its run function keeps the contract of the quarter functions and
// also ends, before its next instruction, when a store changed RAM that a running view was made from.
using ViewFunction = void (*)();

// A memory range a view was compiled from, given by CPU address.
struct ViewRun {
  u16 address;
  u16 length;
};

struct RamView {
  ViewFunction run;
  u16 entry_count;
  const u16* entries;  // CPU addresses at which the view can be entered
  u16 run_count;
  const ViewRun* runs;
  const u8* expected;  // the bytes of all runs, concatenated in run order
  u32 hash;            // identifies the view in the view list
  u32 image;           // identifies the compiled image in the capture log's volatile stores
};

// A subroutine a mod may replace or observe, declared by the program's build. The site's code
// bytes are checked before every firing, so a mod never runs over code it was not written for.
struct HookSite {
  const char* name;  // null: the site is matched by address
  u16 address;
  u8 byte_count;  // code bytes checked, at most 16
  u32 crc;        // CRC-32 of those bytes
};

struct BuildRecord {
  u32 expected_prg_hash;
  u32 expected_metadata_fingerprint;
  u32 expected_fds_bios_crc;  // 0 when the build fixes no BIOS
  u8 default_console_kind;    // 0 default, 1 nes, 2 famicom
  const RamView* ram_views;
  u32 ram_view_count;
  u32 hook_site_count;
  const HookSite* hook_sites;
  const NativeSlot* native_slots;  // kNativeSlots entries
  const char* program_name;
  const char* fds_hle_words;  // the disk system's high-level functions, as words; null when unset
  // SHA-256 of the image file the build was made from (without its header), as 64 hex digits; the
  // launcher accepts only that file. Null, or text that is not 64 hex digits, when the build names none.
  const char* expected_image_sha256;
};

// The program compiled into this build, or null for a build without generated code.
const BuildRecord* compiled_program();

}  // namespace tw
