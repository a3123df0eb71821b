/*
 * Runs the game window: sets up SDL video, the window, renderer and audio, builds the runtime menu
 * and debug server, calls run_pass until `running` turns false, then tears everything down. Each
 * pass plays virtual-pad steps, polls the debug server, reads events and inputs, acts on
 * shortcuts, decides between running a frame, rewinding and pausing, feeds sound, presents and
 * waits for the pacing deadline. WindowLoop holds what passes share within one run. Saves and
 * loads from shortcuts, menu and debug server all go through save_window_state and
 * load_window_state, so the frame number and menu slots follow.
 */
#include "frontend/window.h"

#include <SDL.h>
#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "apu/apu.h"
#include "base/file_places.h"
#include "cart/cartridge.h"
#include "frontend/controllers.h"
#include "frontend/input_holds.h"
#include "frontend/menu.h"
#include "frontend/menu_draw.h"
#include "frontend/menu_items.h"
#include "frontend/message_box.h"
#include "frontend/settings.h"
#include "frontend/settings_file.h"
#include "frontend/state_slot.h"
#include "frontend/tcp_commands.h"
#include "frontend/tcp_server.h"
#include "frontend/toast.h"
#include "frontend/virtual_pad.h"
#include "frontend/window_audio.h"
#include "frontend/window_disk.h"
#include "frontend/window_pacing.h"
#include "frontend/window_presentation.h"
#include "frontend/window_rewind.h"
#include "frontend/window_state.h"
#include "frontend/zapper_mouse.h"
#include "input/shortcut_keys.h"
#include "machine/machine.h"
#include "ppu/ppu.h"
#include "present/presentation.h"
#include "run/frame_loop.h"
#include "run/numbered_path.h"
#include "run/output_paths.h"

namespace tw {

// Reset to its defaults each time open_game_window runs.
WindowState game_window;

namespace {

constexpr int kExitError = 2;
constexpr int kPictureHeight = 240;
constexpr size_t kMaxTitle = 255;

// Loop-local state of one window run.
struct WindowLoop {
  // Set only after the window opened; the options outlive the loop.
  const WindowOptions* options;
  Pacing pacing;
  u64 passes;
  // Compared with this pass's states so a shortcut acts once per press.
  bool held[kShortcutCount];  // shortcut states of the previous pass
  bool menu_was_open;         // in the previous pass
  bool holding_back_pads;     // after the menu closed, until both pads are released
  bool advance_frame;         // the frame advance shortcut was pressed while paused
  u64 start_counter;
  i32 start_frame;
  VirtualPadScript virtual_pad;
};

// Always false, so callers can return its result directly.
bool fail_start(const char* what, const WindowOptions& options) {
  char text[512];
  std::snprintf(text, sizeof text, "%s: %s", what, SDL_GetError());
  report_start_failure(text, options.hidden);
  return false;
}

// With no display to reach, SDL falls back to drawing off screen: a window no one could see, so the
// run fails instead, unless SDL_VIDEODRIVER asked for exactly that.
bool reached_no_display() {
  // Only the offscreen and dummy drivers count as no display; any other driver, or none reported,
  // is a display.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0)) return false;
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  // Asking for the driver is accepted: SDL_VIDEODRIVER=dummy leaves "dummy" found and the run
  // going.
  return !asked || !std::strstr(asked, driver);
}

bool init_video(const WindowOptions& options) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
    fail_start("SDL initialization failed", options);
    // Releases whatever part of SDL did start.
    SDL_Quit();
    return false;
  }
  if (!reached_no_display()) return true;
  SDL_Quit();
  // Set after SDL_Quit so that fail_start reports this message.
  SDL_SetError("no display found for the game window (DISPLAY is not set or cannot be opened)");
  return fail_start("SDL initialization failed", options);
}

SDL_Renderer* create_renderer() {
  SDL_Renderer* renderer = SDL_CreateRenderer(game_window.window, -1, SDL_RENDERER_ACCELERATED);
  // Falls back to a software renderer when an accelerated one cannot be made.
  return renderer ? renderer : SDL_CreateRenderer(game_window.window, -1, SDL_RENDERER_SOFTWARE);
}

// Vertical sync is used only when the renderer can switch it both ways: fast-forward and uncapped
// runs turn it off while they last.
void set_up_vsync(const WindowOptions& options) {
  // With vsync off in settings, or not settable, vsync stays off and marked inactive.
  if (!settings.vsync || SDL_RenderSetVSync(game_window.renderer, 1) != 0) return;
  if (SDL_RenderSetVSync(game_window.renderer, 0) == 0) {
    game_window.vsync_switchable = true;
  } else {
    // A renderer that cannot turn vsync off again is replaced by a fresh one, created without the
    // vsync flag and left not switchable.
    SDL_DestroyRenderer(game_window.renderer);
    game_window.renderer = create_renderer();
    return;
  }
  const bool wanted = !options.uncapped;
  // Recorded as active only when the switch succeeded.
  if (SDL_RenderSetVSync(game_window.renderer, wanted) == 0) game_window.vsync_active = wanted;
}

bool create_window(const WindowOptions& options, const std::string& title) {
  const int scale = window_scale();
  // The window opens at the presented width times the scale, by 240 times the scale.
  const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (options.hidden ? SDL_WINDOW_HIDDEN : 0);
  game_window.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        presented_width() * scale, kPictureHeight * scale, flags);
  if (game_window.window) game_window.renderer = create_renderer();
  if (game_window.renderer) set_up_vsync(options);
  // Any of window, renderer or texture missing fails the start and closes what was made.
  if (!game_window.renderer || !ensure_texture(presented_width(), kPictureHeight)) {
    fail_start("Could not create the game window or renderer", options);
    close_game_window();
    return false;
  }
  if (settings.vsync)
    std::fprintf(stderr, "vsync %s\n",
                 game_window.vsync_switchable ? "available: disabled while fast-forwarding or uncapped"
                                              : "unavailable: presenting without synchronization");
  return true;
}

void hand_drawable_size() {
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(game_window.renderer, &width, &height);
  set_drawable_size(width, height);
}

// Keys and controller buttons that move through the open menu. The menu's own shortcut is left to
// the shortcut that toggles it.
void navigate_menu(const SDL_Event& event) {
  const Bindings& bindings = settings.bindings;
  if (event.type == SDL_KEYDOWN) {
    const bool repeat = event.key.repeat != 0;
    switch (event.key.keysym.scancode) {
      case SDL_SCANCODE_RETURN:
      case SDL_SCANCODE_SPACE:
      case SDL_SCANCODE_KP_ENTER: return menu_navigate(kNavAccept, repeat);
      case SDL_SCANCODE_ESCAPE:
        // When Escape is itself the menu shortcut, it is left to close the menu rather than also
        // going back.
        if (bindings.shortcuts[kShortcutMenu].key != SDL_SCANCODE_ESCAPE) menu_navigate(kNavBack, repeat);
        return;
      case SDL_SCANCODE_BACKSPACE: return menu_navigate(kNavBack, repeat);
      case SDL_SCANCODE_UP: return menu_navigate(kNavUp, repeat);
      case SDL_SCANCODE_DOWN: return menu_navigate(kNavDown, repeat);
      case SDL_SCANCODE_LEFT: return menu_navigate(kNavLeft, repeat);
      case SDL_SCANCODE_RIGHT: return menu_navigate(kNavRight, repeat);
      default: return;
    }
  }
  // Bindings hold a pad button as its index plus one, so the button bound to the menu shortcut is
  // left to that shortcut.
  if (event.type != SDL_CONTROLLERBUTTONDOWN || bindings.shortcuts[kShortcutMenu].pad == event.cbutton.button + 1)
    return;
  switch (event.cbutton.button) {
    case SDL_CONTROLLER_BUTTON_A: return menu_navigate(kNavAccept, false);
    case SDL_CONTROLLER_BUTTON_B: return menu_navigate(kNavBack, false);
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return menu_navigate(kNavUp, false);
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return menu_navigate(kNavDown, false);
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return menu_navigate(kNavLeft, false);
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return menu_navigate(kNavRight, false);
    default: return;
  }
}

void handle_events() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    // Every event reaches the menu first, whatever state it is in.
    menu_feed_event(event);
    if (event.type == SDL_QUIT) game_window.running = false;
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
      update_integer_scale();
      hand_drawable_size();
    }
    // The controller list is rebuilt whenever one is plugged in or removed.
    if (event.type == SDL_CONTROLLERDEVICEADDED || event.type == SDL_CONTROLLERDEVICEREMOVED) open_controllers();
    CapturedInput captured{};
    // While a binding is awaited an event becomes that binding; with the menu merely open it
    // navigates; with the menu closed only read_inputs acts on input.
    if (menu_is_waiting()) {
      if (captured_input_from_event(event, captured)) menu_take_binding_input(captured);
    } else if (menu_is_open()) {
      navigate_menu(event);
    }
  }
}

// After the highest number a picture in the folder has: the pictures of earlier runs are kept, and
// the new ones follow them.
std::string next_screenshot_path(const std::string& folder) {
  // One more than the highest number found: with shots 0003 and 0010 present the next is 0011.
  unsigned next = 0;
  if (DIR* dir = opendir(folder.empty() ? "." : folder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      unsigned number = 0;
      int length = 0;
      // %n and the end check count only exact names, so "cyc_shot_0003.png.bak" is not taken for
      // 3.
      const bool named = std::sscanf(entry->d_name, "cyc_shot_%8u.png%n", &number, &length) == 1 && length > 0 &&
                         entry->d_name[length] == '\0';
      if (named && number >= next) next = number + 1;
    }
    closedir(dir);
  }
  char name[32];
  // Padded to four digits; larger numbers simply grow longer.
  std::snprintf(name, sizeof name, "cyc_shot_%04u.png", next);
  return folder.empty() ? std::string(name) : folder + "/" + name;
}

void save_screenshot() {
  const FilePlaces& places = file_places();
  // An empty folder means the current directory, so nothing is created.
  if (!places.screenshots.empty() && !make_folders(places.screenshots, places.folder_mode)) {
    std::fprintf(stderr, "cannot create the folder %s\n", places.screenshots.c_str());
    return;
  }
  const std::string path = next_screenshot_path(places.screenshots);
  const std::string refusal = output_refusal(path);
  if (!refusal.empty())
    std::fprintf(stderr, "%s\n", refusal.c_str());
  else if (write_picture_png(path.c_str()))
    std::printf("saved %s\n", path.c_str());
  else
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
  std::fflush(stdout);
}

// The run whose game names what the menu saves.
const WindowOptions* window_run;

void follow_loaded_state() {
  // The frame number follows the machine's frame count as the state left it.
  game_window.frame_number = i32(frame.frames);
  presentation_frame_ended();  // the picture is composed again from the loaded machine
  window_state_loaded();
}

// From the shortcuts, the menu and the debug server alike; the menu's slot list follows each.
bool save_window_state(int slot) {
  const bool saved = save_state_slot(slot, game_window.frame_number, SDL_GetTicks());
  refresh_menu_slots();
  return saved;
}

bool load_window_state(int slot) {
  if (!load_state_slot(slot, game_window.frame_number, SDL_GetTicks())) return false;
  follow_loaded_state();
  return true;
}

void pick_window_slot(int slot) {
  pick_state_slot(slot, game_window.frame_number, SDL_GetTicks());
  refresh_menu_slots();
}

constexpr double kMenuRewindSeconds = 10.0;
constexpr size_t kReasonSize = 160;

bool rewind_from_menu() {
  char reason[kReasonSize];
  // Ten seconds in frames, rounded: a frame period of 0.02 s gives 500.
  const long frames = long(kMenuRewindSeconds / region_constants().frame_period_s + 0.5);
  const bool rewound = rewind_window_at_most(frames, reason);
  if (rewound)
    std::printf("[cyc ui] f=%ld rewound\n", long(game_window.frame_number));
  else
    std::printf("[cyc ui] f=%ld rewind: %s\n", long(game_window.frame_number), reason);
  std::fflush(stdout);
  return rewound;
}

bool write_input_from_menu() {
  char reason[kReasonSize];
  const bool written = write_window_recording(window_run->image_path, "", reason);
  if (written)
    std::printf("[cyc ui] f=%ld input recording saved\n", long(game_window.frame_number));
  else
    std::printf("[cyc ui] f=%ld input recording not saved: %s\n", long(game_window.frame_number), reason);
  std::fflush(stdout);
  return written;
}

void set_paused_by_player(bool paused) {
  // Only a change prints, so repeated pause requests stay quiet.
  if (paused == game_window.paused_by_player) return;
  game_window.paused_by_player = paused;
  std::printf("[cyc ui] f=%ld %s\n", long(game_window.frame_number), paused ? "paused" : "resumed");
  std::fflush(stdout);
}

void pause_from_menu() { set_paused_by_player(true); }

void toggle_menu_shortcut() {
  // Without a runtime menu the shortcut does nothing.
  if (!runtime_menu_exists()) return;
  toggle_menu();
  std::printf("[cyc ui] f=%ld menu %s\n", long(game_window.frame_number), menu_is_open() ? "open" : "closed");
  std::fflush(stdout);
}

// Returns whether fast-forward is held; the other shortcuts act in the pass in which they become
// pressed.
bool act_on_shortcuts(WindowLoop& loop, const bool down[kShortcutCount]) {
  // Pressed means down now and not down in the previous pass.
  const auto pressed = [&](Shortcut s) { return down[s] && !loop.held[s]; };
  if (pressed(kShortcutMenu)) toggle_menu_shortcut();
  if (pressed(kShortcutDisk)) press_disk_shortcut();
  if (pressed(kShortcutFullscreen)) {
    // Fullscreen flips, takes effect and is saved at once.
    settings.fullscreen = settings.fullscreen ? 0 : 1;
    apply_window_settings();
    save_settings();
  }
  // Save and load shortcuts are ignored while the menu is open.
  if (pressed(kShortcutSaveState) && !menu_is_open()) save_window_state(current_state_slot());
  if (pressed(kShortcutLoadState) && !menu_is_open()) load_window_state(current_state_slot());
  for (int s = kShortcutSlot1; s <= kShortcutSlot10; ++s)
    if (pressed(Shortcut(s))) pick_window_slot(s - kShortcutSlot1 + 1);
  if (pressed(kShortcutScreenshot)) save_screenshot();
  if (pressed(kShortcutPause) && !menu_is_open()) set_paused_by_player(!game_window.paused_by_player);
  // Only while paused by the player with the menu closed; run_pass consumes the flag in this same
  // pass.
  if (pressed(kShortcutFrameAdvance) && game_window.paused_by_player && !menu_is_open()) loop.advance_frame = true;
  // Must come after every check above, which compare against the previous pass.
  for (int s = 0; s < kShortcutCount; ++s) loop.held[s] = down[s];
  // Fast-forward acts while held, not on the press.
  return down[kShortcutFastForward];
}

// While the menu waits for a new binding, and in the pass the wait ends, the inputs pressed are the
// binding's: they count as held, so that a shortcut acts only when pressed again.
void absorb_shortcuts(WindowLoop& loop, const bool down[kShortcutCount]) {
  // States are recorded and nothing acts.
  for (int s = 0; s < kShortcutCount; ++s) loop.held[s] = down[s];
}

bool window_lacks_focus() { return !(SDL_GetWindowFlags(game_window.window) & SDL_WINDOW_INPUT_FOCUS); }

void run_one_frame(WindowLoop& loop, const u8 live_pads[kPlayers]) {
  const WindowOptions& options = *loop.options;
  // A copy, so the script hook can override the pads without touching the live inputs.
  u8 pads[kPlayers] = {live_pads[0], live_pads[1]};
  if (options.script_pads) options.script_pads(game_window.frame_number, pads);
  // A button still held from the menu does not reach the game until both pads were let go.
  if (loop.holding_back_pads && (pads[0] | pads[1]) != 0)
    pads[0] = pads[1] = 0;
  else
    loop.holding_back_pads = false;
  window_disk_frame_start();
  apu.buttons[0] = pads[0];
  apu.buttons[1] = pads[1];
  if (zapper.port != 0) update_zapper_from_mouse();
  // Recorded before the frame runs, so the recording holds the inputs that frame ran with.
  record_window_input();
  run_frame();
  keep_window_history();
  // Advanced after the frame, so it counts the frames run.
  ++game_window.frame_number;
}

void switch_vsync(bool fast, bool uncapped) {
  // Vsync is wanted only when settings ask for it and the pass is neither fast nor uncapped.
  const bool wanted = settings.vsync && !fast && !uncapped;
  // Nothing happens when the state already matches or the renderer cannot switch.
  if (wanted == game_window.vsync_active || !game_window.vsync_switchable) return;
  if (SDL_RenderSetVSync(game_window.renderer, wanted) == 0) game_window.vsync_active = wanted;
}

void capture_presentation(const WindowLoop& loop) {
  const WindowOptions& options = *loop.options;
  // Captures on passes counted from 0: an interval of 3 takes passes 0, 3, 6 and so on.
  if (options.present_out.empty() || options.present_every <= 0 || loop.passes % u64(options.present_every) != 0)
    return;
  // Files are numbered by frame, not by pass.
  const std::string path = numbered_path(options.present_out, game_window.frame_number);
  int width = 0, height = 0;
  const char* error = nullptr;
  if (!write_window_png(path.c_str(), width, height, error)) std::fprintf(stderr, "cannot write %s\n", path.c_str());
}

void present(WindowLoop& loop) {
  begin_ahead_picture();
  // The crosshair is hidden while the menu is open.
  draw_frame(menu_is_open() ? Crosshair{} : zapper_crosshair());
  menu_draw();
  answer_window_screenshot();
  capture_presentation(loop);
  end_ahead_picture();
  SDL_RenderPresent(game_window.renderer);
  // Read by the disk turbo check in run_pass to space pictures one period apart.
  loop.pacing.last_present = SDL_GetPerformanceCounter();
  apply_pending_width();
}

void run_pass(WindowLoop& loop) {
  const WindowOptions& options = *loop.options;
  // Script steps are applied before inputs are read in this pass.
  apply_virtual_pad_steps(loop.virtual_pad, game_window.frame_number);
  poll_tcp_server();
  count_down_holds();
  // Taken before events are handled, since an event may end the wait; a wait that ends this pass
  // still absorbs the shortcuts.
  const bool was_waiting = menu_is_waiting();
  handle_events();
  const InputResult input = read_inputs();
  const bool binding = was_waiting || menu_is_waiting();
  if (binding) absorb_shortcuts(loop, input.shortcuts);
  bool fast = !binding && act_on_shortcuts(loop, input.shortcuts);
  const bool menu_open = menu_is_open();
  // On the pass the menu closes, pads and zapper trigger are held back so the button that closed
  // it does not reach the game.
  if (loop.menu_was_open && !menu_open) {
    loop.holding_back_pads = true;
    hold_back_zapper_trigger();
  }
  loop.menu_was_open = menu_open;
  const DiskToastText disk = disk_toast_text();
  // The drive's status is offered only while the disk key shows it.
  const Toast& toast = update_toast(SDL_GetTicks(), disk.visible ? &disk : nullptr);
  menu_set_toast(toast.title, toast.body);
  // A frame run by frame advance is silent: one frame of sound between pauses is only a click.
  const bool advancing = loop.advance_frame && game_window.paused_by_player && !menu_open;
  loop.advance_frame = false;
  // The menu, a player pause that is not advancing one frame, or a lost focus pauses; a hidden
  // window is not paused for lacking focus.
  const bool paused = menu_open || (game_window.paused_by_player && !advancing) ||
                      (options.pause_unfocused && !options.hidden && window_lacks_focus());
  // Rewinding runs no frame of play: each pass steps back, with the sound muted.
  const bool rewinding = !paused && !advancing && input.shortcuts[kShortcutRewind] && window_rewind.history_on;
  hold_rewind(rewinding);
  // The mark follows this order: rewinding, then player pause, then fast-forward shown only when
  // not paused.
  menu_set_play_mark(rewinding                      ? PlayMark::rewinding
                     : game_window.paused_by_player ? PlayMark::paused
                     : fast && !paused              ? PlayMark::fast_forward
                                                    : PlayMark::none);
  bool disk_turbo = false;
  if (paused || rewinding) {
    // A paused or rewinding pass runs no frame and is never fast.
    fast = false;
  } else {
    run_one_frame(loop, input.pads);
    disk_turbo = window_disk_turbo();
    // Disk turbo makes the pass fast too, but an advanced frame is never fast.
    fast = (fast || disk_turbo) && !advancing;
  }
  // Sound is fed only for play at normal speed.
  const bool sound_started = feed_window_audio(!paused && !fast && !rewinding && !advancing);
  switch_vsync(fast, options.uncapped);
  const PassTiming timing{paused, fast, options.uncapped, game_window.vsync_active};
  const u64 before_present = SDL_GetPerformanceCounter();
  // While the disk loads at full speed, one picture per frame period is enough.
  const bool turbo_skip = disk_turbo && before_present - loop.pacing.last_present < loop.pacing.period;
  // Presenting is skipped while turbo is within a frame period of the last picture, or when pacing
  // says so.
  if (!turbo_skip && !skip_presentation(loop.pacing, timing, before_present)) present(loop);
  ++loop.passes;
  // Checked after the frame number advanced: a limit of 600 from frame 0 stops once 600 frames
  // ran; a negative limit never stops the run.
  if (options.exit_after >= 0 && game_window.frame_number >= options.exit_after) game_window.running = false;
  const u64 now = SDL_GetPerformanceCounter();
  // The period is adjusted by how far the audio queue runs over.
  const u64 period = paced_period(loop.pacing, audio_queue_excess());
  // Fast and uncapped passes are not held back to the frame period.
  if (advance_deadline(loop.pacing, now, fast || options.uncapped, period, sound_started))
    wait_for_deadline(loop.pacing, now);
}

void print_benchmark(const WindowLoop& loop) {
  // Counter ticks divided by their frequency give wall-clock seconds since the loop began.
  const double seconds = double(SDL_GetPerformanceCounter() - loop.start_counter) / double(loop.pacing.frequency);
  const long frames = long(game_window.frame_number - loop.start_frame);
  std::printf(
      "window benchmark: ppu=%s frames=%ld seconds=%.6f fps=%.3f cycles=%llu native_cycles=%llu "
      "audio_device=%u audio_enabled=%u produced_samples=%llu queued_samples=%llu\n",
      ppu_implementation_name(), frames, seconds, seconds > 0 ? double(frames) / seconds : 0.0,
      static_cast<unsigned long long>(hw.cycles), static_cast<unsigned long long>(cycle_accounts.native),
      window_audio.device != 0 ? 1u : 0u, unsigned(settings.audio_enabled),
      static_cast<unsigned long long>(window_audio.drained), static_cast<unsigned long long>(window_audio.queued));
}

}  // namespace

std::string window_title(const std::string& title) {
  // Drops the folder part; the extension is dropped only when there was a folder, so
  // "roms/game.nes" gives "game" and a bare "game.nes" stays as is.
  const size_t separator = title.find_last_of("/\\");
  std::string name = separator == std::string::npos ? title : title.substr(separator + 1);
  // Cut before the dot is sought, so a dot past 255 characters is not found.
  if (name.size() > kMaxTitle) name.resize(kMaxTitle);
  const size_t dot = name.find_last_of('.');
  // A name that starts with its only dot, such as ".nes", keeps it.
  if (separator != std::string::npos && dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

bool open_game_window(const WindowOptions& options) {
  // Every open starts from cleared window state, holds, toast and zapper mode.
  game_window = {};
  game_window.running = true;
  game_window.frame_number = i32(frame.frames);
  game_window.scale_override = options.scale;
  clear_holds();
  clear_toast();
  set_zapper_driven_by_server(false);
  const std::string title = window_title(options.title);
  SDL_SetMainReady();
  // A hidden window never has focus, so controller events are allowed in the background.
  if (options.hidden) SDL_SetHint("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1");
  if (!init_video(options)) return false;
  // Without a known settings file the defaults apply before the window takes its size from them.
  if (!settings_file_known()) reset_settings();
  if (!create_window(options, title)) return false;
  apply_window_settings();
  set_window_ready(true);
  hand_drawable_size();
  open_window_audio();
  return true;
}

void close_game_window() {
  close_controllers();
  close_window_audio();
  destroy_texture();
  if (game_window.renderer) SDL_DestroyRenderer(game_window.renderer);
  if (game_window.window) SDL_DestroyWindow(game_window.window);
  game_window.renderer = nullptr;
  game_window.window = nullptr;
  set_window_ready(false);
  // Shuts SDL down entirely, so a later open starts it afresh.
  SDL_Quit();
}

int run_window(const WindowOptions& options) {
  // An uncapped run must have a positive frame limit.
  if (options.uncapped && options.exit_after < 1) {
    std::fputs("--uncapped requires a positive --exit-after frame limit\n", stderr);
    return kExitError;
  }
  WindowLoop loop{};
  // A bad script fails the run before any window opens.
  if (!options.virtual_pad.empty() && !load_virtual_pad_script(options.virtual_pad.c_str(), loop.virtual_pad))
    return kExitError;
  set_wide_compose(settings.wide_compose);
  set_view_mode(settings.view_mode);  // before the window opens, which takes its width
  if (!open_game_window(options)) return kExitError;
  // A run whose script cannot be played would end as if it had been.
  if (!options.virtual_pad.empty() && !attach_virtual_controller(int(loop.virtual_pad.steps.size()))) {
    close_game_window();
    return kExitError;
  }
  loop.options = &options;
  // Read by write_input_from_menu for the image path.
  window_run = &options;
  open_state_slots(options.image_path);
  create_runtime_menu(
      game_window.window, game_window.renderer,
      runtime_menu_layout({apply_window_settings, save_settings, [] { game_window.running = false; }, SDL_GetTicks,
                           save_window_state, load_window_state, pick_window_slot, press_reset_button, zapper.port != 0,
                           rewind_from_menu, write_input_from_menu, cart.is_disk != 0, pause_from_menu}));
  // The debug server saves and loads through the same functions as the menu, so the slots and
  // frame number follow its actions too.
  start_debug_server(options.tcp_port, {save_window_state, load_window_state, follow_loaded_state});
  open_controllers();
  start_window_rewind(options.run_ahead);
  const u64 now = SDL_GetPerformanceCounter();
  // Pacing starts from the region's frame period and the current counter.
  loop.pacing = start_pacing(region_constants().frame_period_s, SDL_GetPerformanceFrequency(), now);
  loop.start_counter = now;
  loop.start_frame = game_window.frame_number;
  SDL_SetWindowTitle(game_window.window, window_title(options.title).c_str());
  while (game_window.running) run_pass(loop);
  // The benchmark line is printed only for uncapped runs.
  if (options.uncapped) print_benchmark(loop);
  print_window_rewind_cost();
  std::fflush(stdout);
  // Settings are saved on every exit; the debug server stops before the menu and window go away.
  save_settings();
  stop_debug_server();
  destroy_runtime_menu();
  close_game_window();
  return 0;
}

}  // namespace tw
