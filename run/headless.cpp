#include "run/headless.h"

#include <cstdio>

#include "core/machine.h"
#include "persist/battery_save.h"
#include "run/frame_loop.h"

namespace tw {

namespace {

constexpr int kExitError = 2;

double percent(u64 part, u64 whole) { return whole ? double(part) * 100.0 / double(whole) : 0.0; }

void print_interpreted_line(u64 cycles) {
  const CycleAccounts& a = cycle_accounts;
  std::printf("  interpreted: ROM %llu (%.1f%%, add to cycle_seed_file)  RAM %llu (%.1f%%, CPU RAM code no view "
              "covers: --capture-log)",
              static_cast<unsigned long long>(a.interpreted_rom), percent(a.interpreted_rom, cycles),
              static_cast<unsigned long long>(a.interpreted_ram), percent(a.interpreted_ram, cycles));
  if (a.interpreted_high)
    std::printf("  $6000+ %llu (%.1f%%, cartridge RAM, or ROM below $8000)",
                static_cast<unsigned long long>(a.interpreted_high), percent(a.interpreted_high, cycles));
  if (a.interpreted_io)
    std::printf("  $2000-$5FFF %llu (%.1f%%)", static_cast<unsigned long long>(a.interpreted_io),
                percent(a.interpreted_io, cycles));
  std::printf("\n");
}

void print_summary(const Options& options, long frames_run) {
  const u64 cycles = hw.cycles;
  const u64 native = cycle_accounts.native;
  std::printf("mode=%s frames=%ld cycles=%llu native_cycles=%llu (%.1f%%)%s\n",
              options.interp_only ? "interp-only" : "native", frames_run, static_cast<unsigned long long>(cycles),
              static_cast<unsigned long long>(native), percent(native, cycles), "");
  if (native_enabled && cycles > 0 && native != cycles) print_interpreted_line(cycles);
}

// Every exit after power-on passes here, so a failing run still keeps the player's saves.
int finish(const SavePaths& saves, int code) {
  std::fflush(stdout);
  const bool saved_cartridge = write_save_file(saves.cartridge.c_str(), 0);
  const bool saved_datach = write_save_file(saves.datach.c_str(), 1);
  return saved_cartridge && saved_datach ? code : kExitError;
}

bool apply_extra_scanlines(const Options& options) {
  if (options.extra_scanlines < 0 || set_extra_scanlines(options.extra_scanlines)) return true;
  std::fputs("--extra-scanlines requires an MMC1 or MMC3 cartridge\n", stderr);
  return false;
}

}  // namespace

int run_headless(const Options& options, const SavePaths& saves) {
  if (!apply_extra_scanlines(options)) return finish(saves, kExitError);
  long t = 0;
  while (t < options.frames) {
    run_frame();
    ++t;
  }
  print_summary(options, t);
  return finish(saves, 0);
}

}  // namespace tw
