#include "run/headless.h"

#include <cstdio>

#include "apu/audio_output.h"
#include "core/machine.h"
#include "frontend/presentation.h"
#include "persist/battery_save.h"
#include "ppu/colour_table.h"
#include "ppu/ppu.h"
#include "run/event_ring.h"
#include "run/frame_log.h"
#include "run/frame_loop.h"
#include "run/memory_hash.h"
#include "run/png_writer.h"
#include "run/scripted_input.h"
#include "run/trace.h"
#include "run/wav_writer.h"

namespace tw {

namespace {

constexpr int kExitError = 2;
constexpr int kAudioRate = 48000;
constexpr u32 kWavBlock = 4096;

double percent(u64 part, u64 whole) { return whole ? double(part) * 100.0 / double(whole) : 0.0; }

// Files a headless run writes; closed in one place whatever way the run ends.
struct HeadlessFiles {
  std::FILE* hash = nullptr;
  std::FILE* trace = nullptr;
  std::FILE* frame_log = nullptr;
  std::FILE* wav = nullptr;
  u32 wav_samples = 0;
};

// What the frame callback needs to log the frame being run with the Mesen timing.
struct FrameLogTarget {
  std::FILE* file;
  long first, last;
  long frame_number;
};
FrameLogTarget mesen_frame_log;

bool frame_in_range(long frame_number, long first, long last) {
  return first <= frame_number && (last < 0 || last >= frame_number);
}

void log_frame_at_hook_line() {
  const FrameLogTarget& target = mesen_frame_log;
  if (frame_in_range(target.frame_number, target.first, target.last))
    write_frame_log_record(target.file, u32(target.frame_number));
}

std::FILE* open_output(const std::string& path, const char* mode) {
  std::FILE* file = std::fopen(path.c_str(), mode);
  if (!file) std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return file;
}

// Sound is generated only when a WAV file takes it.
bool open_wav(const Options& options, HeadlessFiles& files) {
  if (options.wav_out.empty()) return true;
  if (!set_output_rate(kAudioRate)) {
    std::printf("%s has no audio output\n", options.image_path.c_str());
    return true;
  }
  if (!(files.wav = open_output(options.wav_out, "wb"))) return false;
  write_wav_header(files.wav, kAudioRate, 0);
  std::printf("audio: %d Hz, %s output stage%s\n", kAudioRate, output_stage_name(),
              console_kind == kConsoleDefault ? " (the board's default)" : "");
  return true;
}

void append_wav_samples(HeadlessFiles& files) {
  i16 block[kWavBlock];
  for (u32 n; (n = drain(block, kWavBlock)) != 0; files.wav_samples += n)
    std::fwrite(block, sizeof block[0], n, files.wav);
}

bool open_files(const Options& options, HeadlessFiles& files) {
  if (!options.hash_out.empty() && !(files.hash = open_output(options.hash_out, "w"))) return false;
  if (options.trace_frame >= 0 && !options.trace_out.empty() && !(files.trace = open_output(options.trace_out, "w")))
    return false;
  set_trace_switch(files.hash != nullptr || files.trace != nullptr);
  if (!options.frame_log.empty()) {
    if (!(files.frame_log = open_output(options.frame_log, "wb"))) return false;
    write_frame_log_header(files.frame_log);
    if (options.frame_log_mesen) {
      mesen_frame_log = {files.frame_log, options.frame_log_first, options.frame_log_last, 0};
      ppu_hook_line = 240;
      frame_callback = log_frame_at_hook_line;
    }
  }
  return open_wav(options, files);
}

void close_files(HeadlessFiles& files) {
  frame_callback = nullptr;
  if (files.wav) {
    write_wav_header(files.wav, audio_output.rate, files.wav_samples);
    std::fclose(files.wav);
    files.wav = nullptr;
  }
  for (std::FILE** file : {&files.hash, &files.trace, &files.frame_log}) {
    if (*file) std::fclose(*file);
    *file = nullptr;
  }
}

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

void print_summary(const Options& options, long frames_run, const char* suffix) {
  const u64 cycles = hw.cycles;
  const u64 native = cycle_accounts.native;
  std::printf("mode=%s frames=%ld cycles=%llu native_cycles=%llu (%.1f%%)%s\n",
              options.interp_only ? "interp-only" : "native", frames_run, static_cast<unsigned long long>(cycles),
              static_cast<unsigned long long>(native), percent(native, cycles), suffix);
  if (native_enabled && cycles > 0 && native != cycles) print_interpreted_line(cycles);
  if (!options.present_out.empty()) {
    const PresentationCounters& counters = presentation_counters();
    std::printf("present: width %d (%s), %llu composed, %llu pillarboxed, %llu native\n", presented_width(),
                view_mode_name(view_mode()), static_cast<unsigned long long>(counters.composed),
                static_cast<unsigned long long>(counters.pillarboxed), static_cast<unsigned long long>(counters.native));
  }
}

// A dump that cannot be written is reported and the run goes on: the frames are still good.
void write_text_file(const std::string& path, void (*write)(std::FILE*)) {
  std::FILE* out = open_output(path, "w");
  if (!out) return;
  write(out);
  if (std::fclose(out) != 0) std::fprintf(stderr, "cannot write %s\n", path.c_str());
}

bool write_ring_file(const Options& options) {
  if (options.ring_out.empty()) return true;
  std::FILE* out = open_output(options.ring_out, "w");
  if (!out) return false;
  ring_dump(out, options.ring_first, options.ring_last);
  return std::fclose(out) == 0;
}

// "shot.png" after frame 60 becomes "shot_00060.png"; a name without an extension gets ".png".
std::string numbered_path(const std::string& path, long frame_number) {
  const size_t separator = path.find_last_of("/\\");
  const size_t dot = path.find_last_of('.');
  const bool has_extension = dot != std::string::npos && (separator == std::string::npos || dot > separator);
  const size_t stem = has_extension ? dot : path.size();
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, "_%05ld", frame_number);
  return path.substr(0, stem) + suffix + (has_extension ? path.substr(dot) : ".png");
}

void write_screenshot(const std::string& path) {
  if (!write_png(path.c_str(), frame_rgb(), 256, 240)) std::fprintf(stderr, "cannot write %s\n", path.c_str());
}

void write_presentation(const std::string& path) {
  const Picture shown = picture();
  if (!write_png(path.c_str(), shown.pixels, shown.width, shown.height))
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
}

void write_frame_outputs(const Options& options, HeadlessFiles& files, long t) {
  if (files.frame_log && !options.frame_log_mesen && frame_in_range(t, options.frame_log_first, options.frame_log_last))
    write_frame_log_record(files.frame_log, u32(t));
  if (files.hash) write_hash_line(files.hash, t);
  if (files.wav) append_wav_samples(files);
  if (t == options.state_frame && !options.state_out.empty()) write_text_file(options.state_out, write_state_text);
  if (options.present_every > 0 && t % options.present_every == 0 && !options.present_out.empty())
    write_presentation(numbered_path(options.present_out, t));
  if (options.shot_every > 0 && t % options.shot_every == 0 && !options.screenshot.empty())
    write_screenshot(numbered_path(options.screenshot, t));
  if (t == options.mem_frame && !options.mem_out.empty()) write_text_file(options.mem_out, write_mem_dump);
}

// Every exit after power-on passes here, so a failing run still keeps the player's saves.
int finish(const SavePaths& saves, HeadlessFiles& files, int code) {
  close_files(files);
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
  HeadlessFiles files;
  if (!apply_extra_scanlines(options) || !open_files(options, files)) return finish(saves, files, kExitError);
  InputSources inputs;
  long t = 0;
  if (!prepare_input_sources(options, inputs) || !start_input_at_frame(options, t, inputs))
    return finish(saves, files, kExitError);
  while (!input_run_over(inputs, options, t)) {
    apply_frame_input(inputs, t);
    trace.sink = t == options.trace_frame ? files.trace : nullptr;
    mesen_frame_log.frame_number = t;
    run_frame();
    write_frame_outputs(options, files, t);
    ++t;
  }
  trace.sink = nullptr;
  print_spam_line(inputs);
  print_summary(options, t, harness_suffix(inputs));
  const int code = finish_harness(inputs);
  if (!write_ring_file(options)) return finish(saves, files, kExitError);
  close_files(files);
  if (!options.screenshot.empty()) write_screenshot(options.screenshot);
  if (!options.present_out.empty()) write_presentation(options.present_out);
  return finish(saves, files, code);
}

}  // namespace tw
