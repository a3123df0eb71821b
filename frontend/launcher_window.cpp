/*
 * Opens an SDL window with a Dear ImGui page where the user picks and verifies an image, picks a
 * BIOS when the console wants one, sets launcher options and rebinds controls. show_launcher reads
 * the Zapper options and the window size, opens the view, builds a Page from the model and runs
 * the frame loop until Play succeeds or the window closes. The page is then copied into the model,
 * the window size is written and the view is torn down. Each pass of the loop takes events, draws
 * one frame and then acts on the button pressed.
 */
#include "frontend/launcher_window.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "diagnostics/session_log.h"
#include "frontend/binding_rows.h"
#include "frontend/display_fit.h"
#include "frontend/file_list.h"
#include "frontend/launcher_files.h"
#include "frontend/launcher_verify.h"

namespace tw {

namespace {

const ImVec4 kGood{0.45f, 0.85f, 0.45f, 1.0f};
const ImVec4 kBad{1.0f, 0.45f, 0.40f, 1.0f};
const ImVec4 kAccent{1.0f, 0.82f, 0.35f, 1.0f};
constexpr float kFontScale = 1.5f;
constexpr float kMargin = 20.0f;
// The two buttons sit at the bottom left, where a script can find them: Play at the margin, Quit
// beside it.
constexpr float kButtonWidth = 180.0f, kButtonHeight = 50.0f, kButtonsFromBottom = 70.0f;
// This is the longest wait for an event before a frame is drawn anyway, so an idle page still
// redraws every 100 ms.
constexpr Uint32 kIdleRedrawMs = 100;
constexpr const char* kChooserTitle = "Select BIOS";
constexpr size_t kFilterSize = 64;

struct LauncherView {
  SDL_Window* window;
  SDL_Renderer* renderer;
};

// What the page shows and edits between frames.
struct Page {
  VerifyItem item;
  char image_path[1024];
  ImageVerification verification;
  std::string details;
  std::string refusal;  // why the last Play could not start the game with this image
  bool bios_from_command_line;
  char bios_path[kPathSettingSize];
  bool bios_ok;
  bool skip_launcher;
  bool zapper_mouse;
  bool crosshair;
  bool focus_path;    // the path field takes the keyboard on the first frame
  Bindings bindings;  // the players' buttons and the shortcuts the Controls page edits
  std::vector<BindingRow> binding_rows;
  int waiting_row;           // the row the next key or controller input binds; -1 for none
  std::string binding_line;  // what the last binding did
  bool controls_shown;       // the Controls page, else the Game page
  std::string chooser_folder;
  char chooser_filter[kFilterSize];
};

// With no display to reach, SDL falls back to drawing off screen: a window no one could use, so the
// launcher fails instead, unless SDL_VIDEODRIVER asked for exactly that.
bool reached_no_display() {
  // Returns true only when SDL ended up on the offscreen or dummy driver and SDL_VIDEODRIVER is
  // unset or names a different driver. Any other driver, or none, counts as a reached display.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0)) return false;
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  return !asked || std::strcmp(asked, driver) != 0;
}

bool fail(const char* why) {
  std::fprintf(stderr, "cannot open the launcher window: %s\n", why);
  return false;
}

// A size remembered on a larger screen, or the default on a small one, would leave part of the
// launcher off screen.
void fit_launcher_to_display(LauncherWindowSize& size) {
  DisplayArea area;
  // If the usable area cannot be queried, the size stays as it was. Otherwise each dimension is
  // cut separately, so 1100x880 on a 1280x720 area becomes 1100x720.
  if (!usable_display_area(area) || (size.width <= area.width && size.height <= area.height)) return;
  std::printf("[cyc ui] launcher %dx%d does not fit the display's usable %dx%d: %dx%d\n", size.width, size.height,
              area.width, area.height, std::min(size.width, area.width), std::min(size.height, area.height));
  size.width = std::min(size.width, area.width);
  size.height = std::min(size.height, area.height);
}

bool open_view(LauncherView& view, const ConsoleDescriptor& console, LauncherWindowSize size) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(SDL_GetError());
  // Without controllers the Controls page binds keys only.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
    std::fprintf(stderr, "launcher: no game controllers: %s\n", SDL_GetError());
  if (reached_no_display()) return fail("no display found (DISPLAY is not set or cannot be opened)");
  const std::string title = console.title + " - Launcher";
  fit_launcher_to_display(size);
  view.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height,
                                 SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!view.window) return fail(SDL_GetError());
  view.renderer = SDL_CreateRenderer(view.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  // Falls back to a software renderer when no accelerated renderer with vsync can be created.
  if (!view.renderer) view.renderer = SDL_CreateRenderer(view.window, -1, SDL_RENDERER_SOFTWARE);
  if (!view.renderer) return fail(SDL_GetError());
  if (!ImGui::CreateContext()) return fail("the user interface could not be created");
  // A null IniFilename stops ImGui from saving its layout file; the launcher's window size is kept
  // in its own file instead.
  ImGui::GetIO().IniFilename = nullptr;
  ImGui::GetIO().FontGlobalScale = kFontScale;
  ImGui::StyleColorsDark();
  if (!ImGui_ImplSDL2_InitForSDLRenderer(view.window)) return fail("ImGui SDL2 platform initialization failed");
  // After any failure the caller runs close_view without the backend shutdown. So when the
  // renderer backend fails to start, the platform backend is shut down here first.
  if (!ImGui_ImplSDLRenderer_Init(view.renderer)) {
    ImGui_ImplSDL2_Shutdown();
    return fail("ImGui SDL_Renderer2 initialization failed");
  }
  return true;
}

void close_view(LauncherView& view, bool imgui_running) {
  if (imgui_running) {
    ImGui_ImplSDLRenderer_Shutdown();
    ImGui_ImplSDL2_Shutdown();
  }
  // Each teardown step checks its object first, so this also cleans up after an open_view that
  // failed partway; the view is zeroed at the end.
  if (ImGui::GetCurrentContext()) ImGui::DestroyContext();
  if (view.renderer) SDL_DestroyRenderer(view.renderer);
  if (view.window) SDL_DestroyWindow(view.window);
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  view = {};
}

void verify_page_image(Page& page, const ConsoleDescriptor& console) {
  // Rebuilds the verification and its details text, and clears any earlier refusal. rom.cfg is
  // rewritten only for a verified image, so it keeps the last verified path.
  page.verification = verify_image_file(page.image_path, page.item);
  page.details = verification_details(page.verification, page.item, page.image_path);
  page.refusal.clear();
  std::printf("[cyc ui] launcher %s: %s\n", page.verification.status_text.c_str(), page.image_path);
  std::fflush(stdout);
  if (page.verification.status == VerifyStatus::verified) write_rom_cfg(console.rom_cfg_path, page.image_path);
}

void check_page_bios(Page& page, const ConsoleDescriptor& console) {
  // With no BIOS wanted the check always passes; otherwise an empty path fails without calling the
  // console's check.
  page.bios_ok = !console.wants_bios || (page.bios_path[0] != '\0' && console.bios.check(page.bios_path));
}

// Play needs both an image that verification lets through and, when the console wants one, an
// accepted BIOS.
bool play_allowed(const Page& page) { return verification_allows_play(page.verification) && page.bios_ok; }

// A file the checks let through may still be one the program cannot start with: the page says why
// and stays, instead of the run ending on a message box.
bool page_image_starts(Page& page) {
  page.refusal = start_refusal(page.image_path);
  if (page.refusal.empty()) return true;
  // Logs the text after the first newline, which is the reason line. With no newline, find yields
  // npos, npos plus one is zero, and the whole text is logged.
  std::printf("[cyc ui] launcher cannot start: %s\n", page.refusal.substr(page.refusal.find('\n') + 1).c_str());
  std::fflush(stdout);
  return false;
}

void draw_image_section(Page& page, const ConsoleDescriptor& console) {
  ImGui::Text("%s file (%s)", console.media_word, console.type_name);
  ImGui::SetNextItemWidth(-kMargin);
  // Focus is requested on the first frame only, because focus_path is cleared right after.
  if (page.focus_path) ImGui::SetKeyboardFocusHere();
  page.focus_path = false;
  ImGui::InputText("##image", page.image_path, sizeof page.image_path);
  // Verification runs when the field loses focus after an edit, such as on Enter, not on every
  // keystroke.
  if (ImGui::IsItemDeactivatedAfterEdit()) verify_page_image(page, console);
  ImGui::TextDisabled("Type or paste the path and press Enter, or drop the file on this window.");
  ImGui::Spacing();
  const ShownStatus shown = shown_status(page.verification);
  // A neutral tone uses the default text colour; good and bad use kGood or kBad.
  if (shown.tone == StatusTone::neutral)
    ImGui::TextUnformatted(shown.text.c_str());
  else
    ImGui::TextColored(shown.tone == StatusTone::good ? kGood : kBad, "%s", shown.text.c_str());
  ImGui::PushTextWrapPos(ImGui::GetContentRegionAvail().x);
  if (!page.refusal.empty()) ImGui::TextColored(kBad, "%s", page.refusal.c_str());
  ImGui::TextUnformatted(page.details.c_str());
  ImGui::PopTextWrapPos();
}

void open_chooser(Page& page) {
  // Each opening starts from a folder derived from the current BIOS path, with an empty filter.
  page.chooser_folder = chooser_start_folder(page.bios_path);
  page.chooser_filter[0] = '\0';
  ImGui::OpenPopup(kChooserTitle);
}

// One entry of the chooser's list: a folder opens, a file becomes the BIOS, which is checked at once.
void choose_entry(Page& page, const ConsoleDescriptor& console, const FileListEntry& entry) {
  const std::string path = entry_path(page.chooser_folder, entry);
  if (entry.folder) {
    page.chooser_folder = path;
    return;
  }
  // The chosen path is cut to the BIOS field's size by snprintf before it is checked.
  std::snprintf(page.bios_path, sizeof page.bios_path, "%s", path.c_str());
  check_page_bios(page, console);
  ImGui::CloseCurrentPopup();
}

void draw_chooser(Page& page, const ConsoleDescriptor& console) {
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  // The chooser is sized to the display less four margins each way and re-centred on every frame,
  // so it follows window resizes.
  ImGui::SetNextWindowSize(ImVec2(display.x - 4 * kMargin, display.y - 4 * kMargin), ImGuiCond_Always);
  ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  // Called on every frame; BeginPopupModal returns false unless open_chooser opened the popup, so
  // nothing is drawn until then.
  if (!ImGui::BeginPopupModal(kChooserTitle, nullptr, ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove)) return;
  ImGui::TextUnformatted(page.chooser_folder.c_str());
  ImGui::SetNextItemWidth(-kMargin);
  ImGui::InputTextWithHint("##filter", "Filter file names (e.g. .rom)", page.chooser_filter,
                           sizeof page.chooser_filter);
  ImGui::BeginChild("##files", ImVec2(0, -ImGui::GetFrameHeightWithSpacing() - kMargin), true);
  // The folder is listed again on every frame the chooser is open, with the current filter, so
  // typing narrows the list at once.
  const std::vector<FileListEntry> entries = list_folder(page.chooser_folder, page.chooser_filter);
  if (entries.empty()) ImGui::TextDisabled("This folder cannot be read.");
  for (const FileListEntry& entry : entries) {
    const std::string shown = entry.folder ? entry.name + "/" : entry.name;
    if (ImGui::Selectable(shown.c_str())) choose_entry(page, console, entry);
  }
  ImGui::EndChild();
  if (ImGui::Button("Cancel")) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

void draw_bios_section(Page& page, const ConsoleDescriptor& console) {
  ImGui::Separator();
  ImGui::Text("%s: %s", console.bios.name, console.bios.description);
  // A BIOS given by --fds-bios is shown read-only: no chooser or field is drawn, and
  // take_page_into_model leaves the model's BIOS alone.
  if (page.bios_from_command_line) {
    ImGui::Text("%s (--fds-bios, this run)", page.bios_path);
  } else {
    if (ImGui::Button("Select BIOS...")) open_chooser(page);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-kMargin);
    ImGui::InputText("##bios", page.bios_path, sizeof page.bios_path);
    if (ImGui::IsItemDeactivatedAfterEdit()) check_page_bios(page, console);
    draw_chooser(page, console);
  }
  // Shows one of three states: accepted, a path that failed the check, or no path at all.
  ImGui::TextColored(page.bios_ok ? kGood : kBad, "%s",
                     page.bios_ok        ? "BIOS accepted"
                     : page.bios_path[0] ? "Not the FDS BIOS, or it cannot be read"
                                         : "No BIOS selected");
}

void draw_options_section(Page& page) {
  ImGui::Separator();
  // SkipLauncher reaches the model only when the launcher closes, while the Zapper checkboxes
  // below write keybinds.ini at once, on each toggle.
  ImGui::Checkbox("Start the game without this window next time (SkipLauncher)", &page.skip_launcher);
  if (ImGui::Checkbox("Mouse as the Zapper light gun", &page.zapper_mouse))
    write_keybinds_zapper_key(keybinds_path(), "mouse", page.zapper_mouse);
  if (ImGui::Checkbox("Crosshair at the Zapper's aim", &page.crosshair))
    write_keybinds_zapper_key(keybinds_path(), "crosshair", page.crosshair);
}

void draw_binding_row(Page& page, size_t r) {
  const BindingRow& row = page.binding_rows[r];
  const std::string shared = conflict_names(page.bindings, page.binding_rows, row);
  ImGui::TableNextRow();
  ImGui::TableNextColumn();
  ImGui::TextUnformatted(binding_row_name(row).c_str());
  ImGui::TableNextColumn();
  const std::string value = binding_row_value(page.bindings, row);
  // A value shared with other rows is drawn in kBad with their names after it.
  if (shared.empty())
    ImGui::TextUnformatted(value.c_str());
  else
    ImGui::TextColored(kBad, "%s (also %s)", value.c_str(), shared.c_str());
  ImGui::TableNextColumn();
  // Every row's button is labelled "Bind" or "Press...", so the row index is pushed to keep their
  // IDs distinct.
  ImGui::PushID(int(r));
  const bool waiting = page.waiting_row == int(r);
  if (ImGui::Button(waiting ? "Press..." : "Bind")) page.waiting_row = int(r);
  ImGui::PopID();
}

// Both players' buttons and every shortcut, down to `bottom`; Bind waits for the next key or controller
// input.
void draw_controls_page(Page& page, float bottom) {
  if (page.waiting_row >= 0)
    ImGui::TextColored(kAccent, "%s", capture_prompt(page.binding_rows[size_t(page.waiting_row)]).c_str());
  else
    ImGui::TextDisabled("Bind, then press the new key or controller button; Escape cancels.");
  ImGui::TextUnformatted(page.binding_line.c_str());
  if (ImGui::Button("Restore defaults")) {
    // Restoring also ends any wait for a binding, so no pending row outlives the reset.
    restore_default_bindings(page.bindings);
    page.waiting_row = -1;
    page.binding_line = "Every button and shortcut is back to its default.";
  }
  const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY | ImGuiTableFlags_BordersInnerH;
  const float table_height = bottom - ImGui::GetCursorPosY();
  // The table fills the space down to `bottom` but never shrinks below four frame heights. When
  // BeginTable returns false, EndTable must not be called, hence the early return.
  if (!ImGui::BeginTable("##bindings", 3, flags, ImVec2(0, std::max(table_height, 4 * ImGui::GetFrameHeight()))))
    return;
  ImGui::TableSetupColumn("Input", ImGuiTableColumnFlags_WidthStretch, 1.0f);
  ImGui::TableSetupColumn("Bound to", ImGuiTableColumnFlags_WidthStretch, 1.2f);
  ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthFixed, 120.0f);
  for (size_t r = 0; r < page.binding_rows.size(); ++r) draw_binding_row(page, r);
  ImGui::EndTable();
}

// The input the Controls page waits for: it binds the row, or Escape cancels. True when the event was
// taken.
bool take_binding_input(Page& page, const SDL_Event& event) {
  CapturedInput input{};
  // Nothing is taken unless a row is waiting and the event is an input that capture recognises.
  // Taken events never reach ImGui, and the wait ends whatever the outcome.
  if (page.waiting_row < 0 || !captured_input_from_event(event, input)) return false;
  const CaptureOutcome outcome =
      finish_capture(page.bindings, page.binding_rows, page.binding_rows[size_t(page.waiting_row)], input);
  page.binding_line = outcome.message;
  page.waiting_row = -1;
  return true;
}

// The Game and Controls buttons, the shown page's lit; leaving the Controls page drops a wait for a binding.
void draw_page_switch(Page& page) {
  const char* const names[] = {"Game", "Controls"};
  for (int p = 0; p < 2; ++p) {
    const bool shown = page.controls_shown == (p == 1);
    // The pushed colour is popped right after the button, which keeps ImGui's style stack
    // balanced.
    if (shown) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
    if (ImGui::Button(names[p])) page.controls_shown = p == 1;
    if (shown) ImGui::PopStyleColor();
    ImGui::SameLine();
  }
  ImGui::NewLine();
  // This runs every frame, so the wait is dropped as soon as the Game page is shown.
  if (!page.controls_shown) page.waiting_row = -1;
}

// Returns the action the buttons chose, or -1 while the user has chosen nothing.
int draw_page(Page& page, const ConsoleDescriptor& console) {
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_Always);
  ImGui::SetNextWindowSize(display, ImGuiCond_Always);
  const ImGuiWindowFlags flags =
      ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings;
  int action = -1;
  // End is called whether or not Begin returned true, as ImGui requires.
  if (ImGui::Begin("##launcher", nullptr, flags)) {
    ImGui::TextColored(kAccent, "%s", console.title.c_str());
    ImGui::SameLine();
    ImGui::TextDisabled("%s", console.console_name);
    draw_page_switch(page);
    ImGui::Separator();
    if (page.controls_shown) {
      draw_controls_page(page, display.y - kButtonsFromBottom - kMargin);
    } else {
      draw_image_section(page, console);
      if (console.wants_bios) draw_bios_section(page, console);
      draw_options_section(page);
    }
    // The buttons sit at fixed positions measured from the window's bottom: Play at x 20 and Quit
    // at x 220, which is two margins plus one button width.
    ImGui::SetCursorPos(ImVec2(kMargin, display.y - kButtonsFromBottom));
    const bool allowed = play_allowed(page);
    if (!allowed) ImGui::BeginDisabled();
    if (ImGui::Button("Play", ImVec2(kButtonWidth, kButtonHeight))) action = kLauncherPlay;
    if (!allowed) ImGui::EndDisabled();
    ImGui::SameLine(2 * kMargin + kButtonWidth);
    if (ImGui::Button("Quit", ImVec2(kButtonWidth, kButtonHeight))) action = kLauncherClosed;
  }
  ImGui::End();
  return action;
}

// Feeds the events of one pass to the page; true when the user closed the window.
bool take_events(Page& page, const ConsoleDescriptor& console) {
  SDL_Event event;
  // With no event within kIdleRedrawMs the pass ends with nothing taken, and the caller draws a
  // frame anyway.
  if (!SDL_WaitEventTimeout(&event, kIdleRedrawMs)) return false;
  bool closed = false;
  do {
    // A newly attached controller is opened so that its inputs arrive as controller events.
    if (event.type == SDL_CONTROLLERDEVICEADDED) SDL_GameControllerOpen(event.cdevice.which);
    // In a do-while loop, continue jumps to the SDL_PollEvent condition, so a captured binding
    // input still moves on to the next event.
    if (take_binding_input(page, event)) continue;
    ImGui_ImplSDL2_ProcessEvent(&event);
    // The close is recorded, but the remaining events of the pass are still processed.
    if (event.type == SDL_QUIT || (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE))
      closed = true;
    if (event.type == SDL_DROPFILE) {
      std::snprintf(page.image_path, sizeof page.image_path, "%s", event.drop.file);
      // SDL allocates the dropped path; it is copied into the field, cut to 1023 characters, and
      // then freed.
      SDL_free(event.drop.file);
      verify_page_image(page, console);
    }
  } while (SDL_PollEvent(&event));
  return closed;
}

Page initial_page(const LauncherModel& model, const ConsoleDescriptor& console, const std::string& image_path,
                  const std::string& command_line_bios) {
  Page page{};
  // A title of "game" becomes empty here, so the texts say "This game".
  page.item = {console.media_word, console.title == "game" ? "" : console.title, console.has_expected_digest,
               console.expected_digest};
  std::snprintf(page.image_path, sizeof page.image_path, "%s", image_path.c_str());
  page.bios_from_command_line = !command_line_bios.empty();
  std::snprintf(page.bios_path, sizeof page.bios_path, "%s",
                page.bios_from_command_line ? command_line_bios.c_str() : model.bios);
  page.skip_launcher = model.skip_launcher != 0;
  page.zapper_mouse = model.zapper_mouse > 0;
  page.crosshair = model.crosshair > 0;
  page.focus_path = true;
  // Bindings start from the defaults, then take each player's buttons and the shortcuts the model
  // lists. A shortcut the model leaves out, such as the disk shortcut for cartridges, keeps its
  // default.
  page.bindings = default_bindings();
  for (int p = 0; p < kPlayers; ++p)
    std::copy(std::begin(model.players[p].buttons), std::end(model.players[p].buttons), page.bindings.buttons[p]);
  for (const LauncherShortcut& s : model.shortcuts) page.bindings.shortcuts[s.shortcut] = s.binding;
  page.binding_rows = binding_rows(console.disk_image);
  page.waiting_row = -1;
  // The image and the BIOS are judged before the first frame, so Play's state and the status line
  // are correct from the start.
  verify_page_image(page, console);
  check_page_bios(page, console);
  return page;
}

void take_page_into_model(const Page& page, LauncherModel& model) {
  model.skip_launcher = page.skip_launcher ? 1 : 0;
  model.zapper_mouse = page.zapper_mouse ? kLauncherOn : kLauncherOff;
  model.crosshair = page.crosshair ? kLauncherOn : kLauncherOff;
  for (int p = 0; p < kPlayers; ++p)
    std::copy(std::begin(page.bindings.buttons[p]), std::end(page.bindings.buttons[p]), model.players[p].buttons);
  for (LauncherShortcut& s : model.shortcuts) s.binding = page.bindings.shortcuts[s.shortcut];
  // A BIOS from --fds-bios applies to this run only and never reaches the model.
  if (!page.bios_from_command_line) std::snprintf(model.bios, sizeof model.bios, "%s", page.bios_path);
}

int run_page(LauncherView& view, Page& page, const ConsoleDescriptor& console) {
  for (;;) {
    // Each pass takes events, draws and presents one frame, and only then acts on the chosen
    // button.
    if (take_events(page, console)) return kLauncherClosed;
    ImGui_ImplSDLRenderer_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    const int action = draw_page(page, console);
    ImGui::Render();
    SDL_SetRenderDrawColor(view.renderer, 0, 0, 0, 255);
    SDL_RenderClear(view.renderer);
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
    SDL_RenderPresent(view.renderer);
    if (action == kLauncherClosed) return action;
    if (action != kLauncherPlay) continue;
    open_session_log();
    log_line("PLAY: committing selected mods and verifying ROM");
    // The file may have changed since it was checked.
    verify_page_image(page, console);
    check_page_bios(page, console);
    // Play commits only if both checks still pass and the image would start. Otherwise the loop
    // goes on, with the page showing the status or the refusal.
    const bool committed = play_allowed(page) && page_image_starts(page);
    log_line("PLAY commit result=%d%s%s", committed ? 0 : 1,
             committed ? "" : " error=", committed ? "" : page.verification.status_text.c_str());
    if (committed) return kLauncherPlay;
  }
}

}  // namespace

LauncherResult show_launcher(LauncherModel& model, const ConsoleDescriptor& console, const std::string& image_path,
                             const std::string& command_line_bios) {
  const std::string size_path = launcher_window_ini_path(console.settings_path);
  // When keybinds.ini exists or can be created, its [zapper] keys replace the model's Zapper
  // values; otherwise the model keeps what the settings record gave.
  if (ensure_keybinds_file(keybinds_path())) {
    const ZapperKeys zapper = read_keybinds_zapper(keybinds_path());
    model.zapper_mouse = zapper.mouse ? kLauncherOn : kLauncherOff;
    model.crosshair = zapper.crosshair ? kLauncherOn : kLauncherOff;
  }
  LauncherView view{};
  if (!open_view(view, console, read_launcher_window_size(size_path))) {
    // With imgui_running false, close_view skips the backend shutdown and frees whatever open_view
    // did create.
    close_view(view, false);
    return {kLauncherFailed, ""};
  }
  Page page = initial_page(model, console, image_path, command_line_bios);
  const int action = run_page(view, page, console);
  take_page_into_model(page, model);
  LauncherWindowSize size{};
  // The window's size at close is stored; write_launcher_window_size drops a size outside the
  // allowed range.
  SDL_GetWindowSize(view.window, &size.width, &size.height);
  write_launcher_window_size(size_path, size);
  close_view(view, true);
  // The picked path is returned only for Play; closing returns an empty path.
  return {action, action == kLauncherPlay ? std::string(page.image_path) : ""};
}

}  // namespace tw
