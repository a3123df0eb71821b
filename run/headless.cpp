/*
 * Drives a run without a window from start to exit. run_headless lets every check that can refuse
 * the run happen first, then opens the output files and loops frame by frame: barcode swipe,
 * scripted input, trace choice, due disk events, one emulated frame, optional pacing, then the
 * per-frame outputs and scheduled save states, stopping at the first failure. After the loop it
 * prints the summaries and writes the generator logs and final captures. Every path out goes
 * through finish, which closes the outputs and writes the saves. mesen_frame_log is the state
 * shared with the callback that logs frames at a PPU line.
 */
#include "run/headless.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "apu/audio_output.h"
#include "base/event_ring.h"
#include "base/plain_file.h"
#include "cart/boards/datach_barcode.h"
#include "cart/cartridge.h"
#include "fds/disk_actions.h"
#include "fds/disk_save.h"
#include "fds/fds_hle.h"
#include "input/bindings.h"
#include "machine/machine.h"
#include "machine/trace.h"
#include "native/build_record.h"
#include "native/capture_log.h"
#include "native/log_file.h"
#include "native/miss_log.h"
#include "native/ram_views.h"
#include "persist/battery_save.h"
#include "persist/cyc_state.h"
#include "ppu/colour_table.h"
#include "ppu/ppu.h"
#include "present/disk_toast.h"
#include "present/presentation.h"
#include "present/toast_picture.h"
#include "run/disk_schedule.h"
#include "run/disk_startup.h"
#include "run/frame_log.h"
#include "run/frame_loop.h"
#include "run/frame_pacer.h"
#include "run/memory_hash.h"
#include "run/numbered_path.h"
#include "run/png_writer.h"
#include "run/run_ahead.h"
#include "run/scripted_input.h"
#include "run/state_host.h"
#include "run/wav_writer.h"

namespace tw {

namespace {

constexpr int kExitError = 2;
constexpr int kAudioRate = 48000;
constexpr u32 kWavBlock = 4096;

// Zero when whole is zero, so an empty run prints 0.0% instead of dividing by zero.
double percent(u64 part, u64 whole) { return whole ? double(part) * 100.0 / double(whole) : 0.0; }

// A file the run writes frame after frame, with the path its failure names.
struct OutputStream {
  std::FILE* file = nullptr;
  // Points at the option string naming the file, which outlives every stream within run_headless.
  const std::string* path = nullptr;
};

// Files a headless run writes; closed in one place whatever way the run ends.
struct HeadlessFiles {
  OutputStream hash, trace, frame_log, wav;
  // Samples written so far, needed to rewrite the WAV header's length at close.
  u32 wav_samples = 0;
};

// What the frame callback needs to log the frame being run with the Mesen timing.
struct FrameLogTarget {
  std::FILE* file;
  long first, last;
  // Set by run_headless before each frame, so the callback knows which frame it is logging.
  long frame_number;
};
FrameLogTarget mesen_frame_log;

bool frame_in_range(long frame_number, long first, long last) {
  // A negative last means no upper end: with first 100 and last -1, every frame from 100 on is
  // logged.
  return first <= frame_number && (last < 0 || last >= frame_number);
}

void log_frame_at_hook_line() {
  const FrameLogTarget& target = mesen_frame_log;
  if (frame_in_range(target.frame_number, target.first, target.last))
    write_frame_log_record(target.file, u32(target.frame_number));
}

bool cannot_write(const std::string& path) {
  std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return false;
}

bool open_output(const std::string& path, bool binary, OutputStream& stream) {
  stream = {open_output_file(path.c_str(), binary), &path};
  // A null file prints the failure and returns false; otherwise the stream keeps the path for
  // later errors.
  return stream.file || cannot_write(path);
}

// A failed stream is closed at once, so that its failure is named once.
bool fail_stream(OutputStream& stream) {
  // Clearing the file makes later health checks and close_stream skip this stream.
  std::fclose(stream.file);
  stream.file = nullptr;
  return cannot_write(*stream.path);
}

// Writes go through the stream's buffer, so a full disk shows in its error flag, checked once a frame.
bool stream_healthy(OutputStream& stream) { return !stream.file || !std::ferror(stream.file) || fail_stream(stream); }

bool streams_healthy(HeadlessFiles& files) {
  return stream_healthy(files.hash) && stream_healthy(files.trace) && stream_healthy(files.frame_log) &&
         stream_healthy(files.wav);
}

bool close_stream(OutputStream& stream) {
  if (!stream.file) return true;
  const bool closed = close_output_file(stream.file);
  // The stream is marked closed even when closing fails, so a second close does nothing.
  stream.file = nullptr;
  return closed || cannot_write(*stream.path);
}

// Sound is generated only when a WAV file takes it.
bool open_wav(const Options& options, HeadlessFiles& files) {
  if (options.wav_out.empty()) return true;
  // A board with no audio output still runs, only without the WAV file, which is then never
  // opened.
  if (!set_output_rate(kAudioRate)) {
    std::printf("%s has no audio output\n", options.image_path.c_str());
    return true;
  }
  if (!open_output(options.wav_out, true, files.wav)) return false;
  // The header goes out with zero samples first; close_files rewrites it with the real count.
  write_wav_header(files.wav.file, kAudioRate, 0);
  std::printf("audio: %d Hz, %s output stage%s\n", kAudioRate, output_stage_name(),
              console_kind == kConsoleDefault ? " (the board's default)" : "");
  return true;
}

void append_wav_samples(HeadlessFiles& files) {
  i16 block[kWavBlock];
  // Drains the sample ring in blocks of up to 4096 until it is empty, adding each block's count to
  // the total.
  for (u32 n; (n = drain(block, kWavBlock)) != 0; files.wav_samples += n)
    std::fwrite(block, sizeof block[0], n, files.wav.file);
}

bool open_files(const Options& options, HeadlessFiles& files) {
  if (!options.hash_out.empty() && !open_output(options.hash_out, false, files.hash)) return false;
  if (options.trace_frame >= 0 && !options.trace_out.empty() && !open_output(options.trace_out, false, files.trace))
    return false;
  // Tracing is switched on only when a hash or trace file is open to take it.
  set_trace_switch(files.hash.file != nullptr || files.trace.file != nullptr);
  if (!options.frame_log.empty()) {
    if (!open_output(options.frame_log, true, files.frame_log)) return false;
    write_frame_log_header(files.frame_log.file);
    if (options.frame_log_mesen) {
      mesen_frame_log = {files.frame_log.file, options.frame_log_first, options.frame_log_last, 0};
      ppu_hook_line = 240;
      frame_callback = log_frame_at_hook_line;
    }
  }
  return open_wav(options, files);
}

// False when any of them could not be finished; each failure is named.
bool close_files(HeadlessFiles& files) {
  // The callback is cleared first, since it writes to the frame log about to be closed.
  frame_callback = nullptr;
  bool closed = true;
  if (files.wav.file && !write_wav_header(files.wav.file, audio_output.rate, files.wav_samples))
    closed = fail_stream(files.wav);
  for (OutputStream* stream : {&files.wav, &files.hash, &files.trace, &files.frame_log})
    closed = close_stream(*stream) && closed;
  return closed;
}

void print_interpreted_line(u64 cycles) {
  const CycleAccounts& a = cycle_accounts;
  std::printf(
      "  interpreted: ROM %llu (%.1f%%, add to cycle_seed_file)  RAM %llu (%.1f%%, CPU RAM code no view "
      "covers: --capture-log)",
      static_cast<unsigned long long>(a.interpreted_rom), percent(a.interpreted_rom, cycles),
      static_cast<unsigned long long>(a.interpreted_ram), percent(a.interpreted_ram, cycles));
  // Only the regions beyond ROM and RAM that actually ran code get their own field.
  if (a.interpreted_high)
    std::printf(cart.is_disk ? "  PRG RAM %llu (%.1f%%, disk code no view covers: --capture-log)"
                             : "  $6000+ %llu (%.1f%%, cartridge RAM, or ROM below $8000)",
                static_cast<unsigned long long>(a.interpreted_high), percent(a.interpreted_high, cycles));
  if (a.interpreted_io)
    std::printf("  $2000-$5FFF %llu (%.1f%%)", static_cast<unsigned long long>(a.interpreted_io),
                percent(a.interpreted_io, cycles));
  std::printf("\n");
}

u32 compiled_view_count() {
  const BuildRecord* program = compiled_program();
  return program && program->ram_views ? program->ram_view_count : 0;
}

void print_native_split(u64 cycles) {
  const u64 views = cycle_accounts.ram_view;
  if (cycles == 0 || (compiled_view_count() == 0 && views == 0)) return;
  // native includes the RAM-view cycles, so subtracting them leaves the native ROM part.
  const u64 rom = cycle_accounts.native - views;
  std::printf("  native: ROM %llu (%.1f%%)  RAM views %llu (%.1f%%)\n", static_cast<unsigned long long>(rom),
              percent(rom, cycles), static_cast<unsigned long long>(views), percent(views, cycles));
}

void print_view_counters() {
  if (compiled_view_count() == 0) return;
  const ViewCounters& c = view_counters();
  std::printf(
      "ram views: %u compiled (%u usable here), %llu entries, %llu validated, %llu rejected, %llu invalidated "
      "by stores, %llu block exits after code stores, %llu RAM instructions interpreted\n",
      c.compiled, c.usable, static_cast<unsigned long long>(c.entries), static_cast<unsigned long long>(c.validated),
      static_cast<unsigned long long>(c.rejected), static_cast<unsigned long long>(c.invalidated_by_stores),
      static_cast<unsigned long long>(c.block_exits_after_code_stores),
      static_cast<unsigned long long>(ram_instruction_count()));
}

void print_summary(const Options& options, const RunAhead& ahead, long frames_run, const char* suffix) {
  const u64 cycles = hw.cycles;
  const u64 native = cycle_accounts.native;
  std::printf("mode=%s frames=%ld cycles=%llu native_cycles=%llu (%.1f%%)%s\n",
              options.interp_only ? "interp-only" : "native", frames_run, static_cast<unsigned long long>(cycles),
              static_cast<unsigned long long>(native), percent(native, cycles), suffix);
  print_native_split(cycles);
  // The interpreted split prints only when native code was allowed and some cycles were still
  // interpreted.
  if (native_enabled && cycles > 0 && native != cycles) print_interpreted_line(cycles);
  print_view_counters();
  if (!options.present_out.empty()) {
    const PresentationCounters& counters = presentation_counters();
    std::printf("present: width %d (%s), %llu composed, %llu pillarboxed, %llu native\n", presented_width(),
                view_mode_name(view_mode()), static_cast<unsigned long long>(counters.composed),
                static_cast<unsigned long long>(counters.pillarboxed),
                static_cast<unsigned long long>(counters.native));
    if (counters.composed > 0)
      std::printf("present: composing took %.1f us a picture\n",
                  double(counters.compose_nanoseconds) / 1000.0 / double(counters.composed));
    print_run_ahead_cost(ahead);
  }
}

bool write_text_file(const std::string& path, const std::function<void(std::FILE*)>& write) {
  std::FILE* out = open_output_file(path.c_str(), false);
  if (!out) return cannot_write(path);
  write(out);
  // The close result counts too, since buffered writes may fail only when flushed.
  return close_output_file(out) || cannot_write(path);
}

bool write_ring_file(const Options& options) {
  if (options.ring_out.empty()) return true;
  return write_text_file(options.ring_out,
                         [&](std::FILE* out) { ring_dump(out, options.ring_first, options.ring_last); });
}

bool write_screenshot(const std::string& path) {
  return write_png(path.c_str(), frame_rgb(), 256, 240) || cannot_write(path);
}

// A disk image's capture also shows the drive's status toast when the disk key shows it at the
// frame's time, as the window would with its default bindings.
bool write_presentation(const std::string& path, long t) {
  const Picture shown = picture();
  // The key label is looked up once and kept for the rest of the run.
  static const std::string disk_key = binding_label(default_bindings().shortcuts[kShortcutDisk]);
  // A cartridge has no toast, so its capture is the plain picture.
  const DiskToastText toast = cart.is_disk ? disk_toast_text_at(disk_clock_ms(t + 1), disk_key) : DiskToastText{};
  if (!toast.visible) return write_png(path.c_str(), shown.pixels, shown.width, shown.height) || cannot_write(path);
  static std::vector<u32> capture;
  try {
    // The toast is drawn on a copy, leaving the shown picture as it is; the static buffer is
    // reused between captures.
    capture.assign(shown.pixels, shown.pixels + size_t(shown.width) * size_t(shown.height));
  } catch (const std::bad_alloc&) {
    std::fputs("cannot allocate presentation screenshot\n", stderr);
    return true;  // the capture is skipped, the run goes on
  }
  draw_toast_into_picture(capture.data(), shown.width, shown.height, toast.title.c_str(), toast.body.c_str());
  return write_png(path.c_str(), capture.data(), shown.width, shown.height) || cannot_write(path);
}

constexpr size_t kRunAheadErrorSize = 160;

bool run_ahead_failed(const char* reason) {
  std::fprintf(stderr, "--run-ahead: %s\n", reason);
  return false;
}

// A capture shows what the window would present: with run-ahead, the picture that many frames later.
bool write_presented(RunAhead& ahead, const std::string& path, long t) {
  if (ahead.frames == 0) return write_presentation(path, t);
  char reason[kRunAheadErrorSize];
  // The capture runs between the begin and end of run-ahead, so it shows the frames computed
  // ahead; a failure of either returns false with its reason, even after a written picture.
  if (!begin_run_ahead(ahead, reason)) return run_ahead_failed(reason);
  const bool written = write_presentation(path, t);
  if (!end_run_ahead(ahead, reason)) return run_ahead_failed(reason);
  return written;
}

// Only presentation captures show the frames ahead, so a run-ahead without them would do nothing.
bool check_run_ahead(const Options& options) {
  if (options.run_ahead <= 0) return true;
  if (cart.is_disk) {
    std::fputs("--run-ahead is not available for disk images in this build\n", stderr);
    return false;
  }
  if (!options.present_out.empty()) return true;
  std::fputs("--run-ahead needs --present-out in a headless run: only the presented pictures run ahead\n", stderr);
  return false;
}

// False once an output of frame t failed: its evidence is lost, so the run ends there.
bool write_frame_outputs(const Options& options, HeadlessFiles& files, RunAhead& ahead, long t) {
  if (files.frame_log.file && !options.frame_log_mesen &&
      frame_in_range(t, options.frame_log_first, options.frame_log_last))
    write_frame_log_record(files.frame_log.file, u32(t));
  if (files.hash.file) write_hash_line(files.hash.file, t);
  if (files.wav.file) append_wav_samples(files);
  // Streams are checked after the frame's log, hash and sound writes, so a full disk during any of
  // them stops the run at this frame; each later output runs only while all before it succeeded.
  bool written = streams_healthy(files);
  if (written && t == options.state_frame && !options.state_out.empty())
    written = write_text_file(options.state_out, write_state_text);
  if (written && options.present_every > 0 && t % options.present_every == 0 && !options.present_out.empty())
    written = write_presented(ahead, numbered_path(options.present_out, t), t);
  if (written && options.shot_every > 0 && t % options.shot_every == 0 && !options.screenshot.empty())
    written = write_screenshot(numbered_path(options.screenshot, t));
  if (written && t == options.mem_frame && !options.mem_out.empty())
    written = write_text_file(options.mem_out, write_mem_dump);
  return written;
}

// Every exit after power-on passes here, so a failing run still keeps the player's saves.
int finish(const SavePaths& saves, HeadlessFiles& files, int code) {
  // Files are closed before the saves, and each save is attempted whatever the others did; any
  // failure turns the code into 2.
  if (!close_files(files)) code = kExitError;
  std::fflush(stdout);
  // A cartridge run counts the disk save as done.
  const bool saved_disk = !cart.is_disk || disk_save_now(kSaveExit);
  const bool saved_cartridge = write_save_file(saves.cartridge.c_str(), 0);
  const bool saved_datach = write_save_file(saves.datach.c_str(), 1);
  return saved_disk && saved_cartridge && saved_datach ? code : kExitError;
}

constexpr size_t kStateErrorSize = 160;

// A run given a saved state continues from it at the frame it was taken; the state brings its own
// extra-scanline count, which the option overrides.
bool load_start_state(const Options& options, long& t) {
  if (options.load_state.empty()) return true;
  char reason[kStateErrorSize];
  if (!load_state_file(options.load_state.c_str(), reason)) {
    std::fprintf(stderr, "--load-state %s: %s\n", options.load_state.c_str(), reason);
    return false;
  }
  // t becomes the frame the state continues at, which must still lie before --frames when a frame
  // limit applies: a state continuing at frame 500 is refused under --frames 500.
  t = state_continue_frame();
  if (frame_limit_applies(options) && t >= options.frames) {
    std::fprintf(stderr, "--load-state %s: the state continues at frame %ld, past the last frame of --frames %ld\n",
                 options.load_state.c_str(), t, options.frames);
    return false;
  }
  std::printf("state: loaded %s, continuing at frame %ld\n", options.load_state.c_str(), t);
  // Extra scanlines are applied after loading, so the option overrides the count the state
  // brought.
  return frame_requests_fit(options, t) && apply_extra_scanlines(options);
}

// The save states scheduled after frame t, in command-line order.
bool save_scheduled_states(const Options& options, long t) {
  for (const SaveStateRequest& request : options.save_states) {
    // Several requests for the same frame are all saved in their given order; the first that fails
    // stops the run.
    if (request.frame != t) continue;
    char reason[kStateErrorSize];
    if (!save_state_file(request.path.c_str(), reason)) {
      std::fprintf(stderr, "--save-state %s: %s\n", request.path.c_str(), reason);
      return false;
    }
    std::printf("state: saved %s after frame %ld\n", request.path.c_str(), t);
  }
  return true;
}

// The code generator's logs keep tables only in runs that write them; a file in their place that is
// not such a log refuses the run before it starts, not after it.
bool start_generator_logs(const Options& options) {
  if ((!options.capture_log.empty() && !check_capture_log_file(options.capture_log.c_str())) ||
      (!options.miss_log.empty() && !check_miss_log_file(options.miss_log.c_str())))
    return false;
  if (!options.capture_log.empty()) start_capture();
  if (!options.miss_log.empty()) start_miss_log();
  return true;
}

// The logs the code generator reads, written once the frame log is closed.
bool write_generator_logs(const Options& options, HeadlessFiles& files) {
  // The frame log is closed here first, and close_files later finds it already closed.
  if (!close_stream(files.frame_log)) return false;
  if (!options.miss_log.empty() && !write_miss_log(options.miss_log.c_str())) return false;
  if (!options.capture_log.empty()) {
    const long variants = write_capture_log(options.capture_log.c_str());
    if (variants < 0) return false;
    std::printf("capture-log: %llu RAM instructions ran with no view this run; %ld instruction variants -> %s\n",
                static_cast<unsigned long long>(ram_instruction_count()), variants, options.capture_log.c_str());
  }
  if (options.ram_view_list.empty()) return true;
  const BuildRecord* program = compiled_program();
  return replace_log(options.ram_view_list.c_str(),
                     view_list_text(program ? program->ram_views : nullptr, compiled_view_count()));
}

// Disk commands of a script wait for a drive; a cartridge has none to run them on.
bool check_disk_commands(const Options& options) {
  if (cart.is_disk || disk_schedule.empty()) return true;
  std::fprintf(stderr, "%s: disk commands need a disk image\n", options.input.c_str());
  return false;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Before frame t: the disk events due and the disk key's machine, on the frame's own clock.
void disk_frame_start(long t) {
  if (!cart.is_disk) return;
  // Events run before the key's machine ticks, so the tick sees the drive as the frame's events
  // left it.
  disk_events_run(t);
  disk_action_tick(disk_clock_ms(t), t);
}

}  // namespace

bool apply_extra_scanlines(const Options& options) {
  // A negative count means the option was not given.
  if (options.extra_scanlines < 0 || set_extra_scanlines(options.extra_scanlines)) return true;
  std::fputs("--extra-scanlines requires an MMC1 or MMC3 cartridge\n", stderr);
  return false;
}

int run_headless(const Options& options, const SavePaths& saves) {
  HeadlessFiles files;
  InputSources inputs;
  // Frame counter; a loaded state moves its start, and after the loop it is the number of the
  // frame after the last one run.
  long t = 0;
  // Everything that can refuse the run does so before the outputs are opened, which truncates them.
  if (!check_run_ahead(options) || !prepare_input_sources(options, inputs) || !check_disk_commands(options) ||
      !load_start_state(options, t) || !start_input_at_frame(options, t, inputs) || !start_generator_logs(options) ||
      !open_files(options, files))
    return finish(saves, files, kExitError);
  if (options.wide_compose >= 0) set_wide_compose(options.wide_compose == 1);
  if (options.view_mode >= 0) set_view_mode(options.view_mode);
  RunAhead ahead;
  ahead.frames = options.run_ahead > 0 ? options.run_ahead : 0;
  // Disk events before the continue frame of a loaded state are passed over, not run.
  skip_disk_events_before(t);
  FramePacer pacer;
  if (options.realtime) start_pacing(pacer);
  DiskLoadTimes disk_times;
  disk_times.paced = options.realtime;
  const auto run_start = std::chrono::steady_clock::now();
  bool written = true;
  while (written && !input_run_over(inputs, options, t)) {
    // Accepted at start-up, so the swipe cannot be refused here.
    if (!options.barcode.empty() && t == options.barcode_frame)
      datach_swipe(options.barcode.c_str(), u32(options.barcode_module_cycles));
    apply_frame_input(inputs, t);
    // Only the frame named by --trace-frame goes to the trace file.
    trace.sink = t == options.trace_frame ? files.trace.file : nullptr;
    // Set before run_frame, since the callback reads it during the frame.
    mesen_frame_log.frame_number = t;
    disk_frame_start(t);
    const auto frame_start = std::chrono::steady_clock::now();
    run_frame();
    // Loading frames run unpaced under fast-load; the pace starts again from the frame after them.
    if (options.realtime && cart.is_disk && fds_hle_fast_loading())
      start_pacing(pacer);
    else if (options.realtime)
      pace_frame(pacer, region_constants().frame_period_s);
    // Frames the disk layer reports as loading add to the load count, and their wall time to the
    // load seconds printed in the disk summary.
    if (cart.is_disk && fds_hle_loading()) {
      ++disk_times.load_frames;
      disk_times.load_seconds += seconds_since(frame_start);
    }
    written = write_frame_outputs(options, files, ahead, t) && save_scheduled_states(options, t);
    ++t;
  }
  trace.sink = nullptr;
  if (!written) return finish(saves, files, kExitError);
  print_spam_line(inputs);
  // t counts frames from 0, so after a loaded state it includes the frames before the continue
  // frame.
  print_summary(options, ahead, t, harness_suffix(inputs));
  disk_times.run_seconds = seconds_since(run_start);
  // The disk summary writes the exit save; its failure sets exit code 2, but the run still writes
  // its remaining outputs.
  const bool disk_saved = !cart.is_disk || print_disk_summary(disk_times);
  int code = finish_harness(inputs);
  if (!disk_saved) code = kExitError;
  // The streams are finished before the final captures; finish calls close_files again and finds
  // every stream already closed.
  if (!write_ring_file(options) || !write_generator_logs(options, files) || !close_files(files))
    return finish(saves, files, kExitError);
  if (!options.screenshot.empty() && !write_screenshot(options.screenshot)) code = kExitError;
  // The final presentation is of frame t - 1, the last frame run.
  if (!options.present_out.empty() && !write_presented(ahead, options.present_out, t - 1)) code = kExitError;
  return finish(saves, files, code);
}

}  // namespace tw
