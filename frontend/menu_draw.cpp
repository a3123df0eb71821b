/*
 * Draws the runtime menu's state with Dear ImGui on an SDL renderer: a dimmed, centred window with
 * the tab list or a tab's rows, an optional strip of picture tiles, a toast at the top and a play
 * mark in the corner. create_runtime_menu installs the layout and brings up the ImGui context and
 * its SDL backends; menu_feed_event then takes each SDL event and menu_draw draws one frame, and
 * destroy_runtime_menu undoes creation. menu_draw also runs the notice timer through menu_tick, so
 * notices only age on frames where it draws. Tile textures are kept in one file-level record and
 * rebuilt only when the menu state's tile counter changes.
 */
#include "frontend/menu_draw.h"

#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace tw {

namespace {

// Alpha of the black layer over the whole game picture while the menu is open.
constexpr float kDimming = 150.0f / 255.0f;
constexpr float kMenuOpacity = 1.0f;
constexpr float kToastOpacity = kMenuOpacity * 0.92f;
const ImVec4 kAccent{1.0f, 0.82f, 0.35f, 1.0f};
const ImVec4 kDisabled{0.5f, 0.5f, 0.5f, 1.0f};
const ImVec4 kWarning{1.0f, 0.45f, 0.40f, 1.0f};
const ImVec4 kEmptyTile{0.12f, 0.12f, 0.14f, 1.0f};
constexpr int kTilesPerLine = 5;
constexpr float kLargestTileScale = 1.25f;

// exists stays false until creation fully succeeded; every public entry point checks it.
struct MenuDrawing {
  bool exists;
  SDL_Window* window;
  SDL_Renderer* renderer;
  std::vector<SDL_Texture*> tile_textures;  // one per tile, null for a tile without a picture
  u32 tiles_taken;                          // the tiles_set count they were made for
};

MenuDrawing drawing;

std::string value_text(const MenuItem& item) {
  int value = 0;
  const MenuCallbacks& c = menu_layout().callbacks;
  // Action rows, and rows whose value the callback refuses, show no value after the label.
  if (item.type == MenuItemType::action || !c.get_value || !c.get_value(item.id, value)) return "";
  if (item.type == MenuItemType::toggle) return value ? "On" : "Off";
  if (item.type == MenuItemType::range) return std::to_string(value);
  for (size_t i = 0; i < item.options.size(); ++i)
    if ((item.option_values.empty() ? int(i) : item.option_values[i]) == value) return item.options[i];
  // A choice value matching no option is shown as its number.
  return std::to_string(value);
}

bool row_enabled(const MenuItem& item) {
  const MenuCallbacks& c = menu_layout().callbacks;
  return !c.is_enabled || c.is_enabled(item.id);
}

void draw_tab_list(const MenuState& state) {
  const std::vector<std::string> tabs = menu_tabs();
  for (size_t t = 0; t < tabs.size(); ++t) {
    const bool selected = int(t) == state.tab;
    // Only drawn on the tab list, where the selected tab is the accent-coloured one.
    if (selected && !state.on_page)
      ImGui::TextColored(kAccent, "> %s", tabs[t].c_str());
    else
      ImGui::Text("%s %s", selected ? "*" : " ", tabs[t].c_str());
  }
}

ImVec4 row_colour(const MenuItem& item, bool selected) {
  // Disabled grey wins over both selection and warning colours.
  if (!row_enabled(item)) return kDisabled;
  if (selected) return kAccent;
  return item.warning ? kWarning : ImGui::GetStyleColorVec4(ImGuiCol_Text);
}

// A tab longer than the window scrolls, keeping the selected row in sight; the help line or the
// prompt stays below it.
void draw_rows(const MenuState& state, float footer_height) {
  const MenuLayout& layout = menu_layout();
  const std::vector<int> rows = menu_tab_rows(state.tab);
  const MenuItem* selected_item = nullptr;
  const float help_lines = 3.0f;
  // However small the window, a few rows stay in view (the rest scroll); the footer may then be cut.
  const float least_rows = 3.0f * ImGui::GetTextLineHeightWithSpacing();
  // Room for the rows is what is left after the footer and three lines kept for the help text or
  // prompt.
  const float rows_height = ImGui::GetContentRegionAvail().y - footer_height - help_lines * ImGui::GetTextLineHeight();
  ImGui::BeginChild("##rows", ImVec2(0, std::max(rows_height, least_rows)));
  for (size_t r = 0; r < rows.size(); ++r) {
    const MenuItem& item = layout.items[size_t(rows[r])];
    const bool selected = int(r) == state.row;
    if (selected) selected_item = &item;
    const std::string value = value_text(item);
    ImGui::TextColored(row_colour(item, selected), "%s %s%s%s", selected ? ">" : " ", item.label.c_str(),
                       value.empty() ? "" : ": ", value.c_str());
    // Scrolls the child so the selected row stays in view.
    if (selected) ImGui::SetScrollHereY();
  }
  ImGui::EndChild();
  // A waiting prompt replaces the help of the selected row.
  if (state.prompt[0])
    ImGui::TextColored(kAccent, "%s", state.prompt);
  else if (selected_item)
    ImGui::TextWrapped("%s", selected_item->help.c_str());
}

void destroy_tile_textures() {
  for (SDL_Texture* texture : drawing.tile_textures)
    if (texture) SDL_DestroyTexture(texture);
  drawing.tile_textures.clear();
}

SDL_Texture* tile_texture(const MenuTile& tile) {
  // A tile with no pixels or a pixel count not equal to width times height gets no texture and is
  // drawn as a dark box; 64 by 48 needs 3072 pixels.
  if (tile.pixels.empty() || tile.pixels.size() != size_t(tile.width) * size_t(tile.height)) return nullptr;
  SDL_Texture* texture =
      SDL_CreateTexture(drawing.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, tile.width, tile.height);
  if (!texture) return nullptr;
  // The pitch is the row width in bytes, four per ARGB pixel.
  SDL_UpdateTexture(texture, nullptr, tile.pixels.data(), tile.width * int(sizeof(u32)));
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
  return texture;
}

// The pictures are uploaded once for each new set of tiles, not every frame.
void take_tile_pictures() {
  // set_menu_tiles bumps tiles_set, so a differing count means a new set of tiles to upload.
  if (drawing.tiles_taken == menu_state().tiles_set) return;
  drawing.tiles_taken = menu_state().tiles_set;
  destroy_tile_textures();
  for (const MenuTile& tile : menu_layout().tiles) drawing.tile_textures.push_back(tile_texture(tile));
}

void draw_tile(const MenuTile& tile, SDL_Texture* texture, float width) {
  // Height keeps the tile's aspect ratio; the max guards a zero width.
  const ImVec2 size(width, width * float(tile.height) / float(std::max(tile.width, 1)));
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const ImVec2 end(at.x + size.x, at.y + size.y);
  ImDrawList* draw_list = ImGui::GetWindowDrawList();
  ImGui::BeginGroup();
  if (texture) {
    ImGui::Image(static_cast<ImTextureID>(texture), size);
  } else {
    draw_list->AddRectFilled(at, end, ImGui::GetColorU32(kEmptyTile));
    ImGui::Dummy(size);
  }
  if (tile.marked) {
    // The frame sits 2 pixels outside the picture on every side.
    draw_list->AddRect(ImVec2(at.x - 2, at.y - 2), ImVec2(end.x + 2, end.y + 2), ImGui::GetColorU32(kAccent), 0.0f, 0,
                       2.0f);
    ImGui::TextColored(kAccent, "%s", tile.caption.c_str());
  } else {
    ImGui::TextUnformatted(tile.caption.c_str());
  }
  ImGui::EndGroup();
}

// Five to a line, as wide as the menu lets them be up to a little over their own size.
float tile_width(const std::vector<MenuTile>& tiles) {
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  // With 500 pixels free and spacing 8, room is (500 - 32) / 5 = 93.6; a 64-wide first tile caps
  // it at 80.
  const float room = (ImGui::GetContentRegionAvail().x - spacing * (kTilesPerLine - 1)) / kTilesPerLine;
  // Every tile is sized from the first tile's width, so callers must pass a non-empty set.
  return std::clamp(room, 1.0f, float(tiles[0].width) * kLargestTileScale);
}

// What the tiles take below the rows: their pictures and their longest caption, line by line.
float tiles_height(const std::vector<MenuTile>& tiles) {
  if (tiles.empty()) return 0.0f;
  size_t caption_lines = 1;
  for (const MenuTile& tile : tiles)
    caption_lines = std::max(caption_lines, size_t(std::count(tile.caption.begin(), tile.caption.end(), '\n')) + 1);
  // Lines are rounded up: 7 tiles take 2 lines.
  const size_t lines = (tiles.size() + kTilesPerLine - 1) / kTilesPerLine;
  const float picture = tile_width(tiles) * float(tiles[0].height) / float(std::max(tiles[0].width, 1));
  const ImGuiStyle& style = ImGui::GetStyle();
  // Each line takes the picture, the tallest caption and a spacing, plus one spacing above the
  // strip.
  return float(lines) * (picture + float(caption_lines) * ImGui::GetTextLineHeightWithSpacing() + style.ItemSpacing.y) +
         style.ItemSpacing.y;
}

void draw_tiles() {
  const std::vector<MenuTile>& tiles = menu_layout().tiles;
  if (tiles.empty()) return;
  take_tile_pictures();
  const float width = tile_width(tiles);
  ImGui::Separator();
  for (size_t t = 0; t < tiles.size(); ++t) {
    // Stays on the same line except at the start of each group of five.
    if (t % kTilesPerLine != 0) ImGui::SameLine();
    // A tile without a matching texture entry falls back to the dark box.
    draw_tile(tiles[t], t < drawing.tile_textures.size() ? drawing.tile_textures[t] : nullptr, width);
  }
}

void draw_menu_window(int width, int height) {
  const MenuState& state = menu_state();
  const MenuLayout& layout = menu_layout();
  ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(float(width), float(height)),
                                                ImGui::GetColorU32(ImVec4(0, 0, 0, kDimming)));
  // Centred on the display and sized to 80% of it, set each frame so window size changes follow.
  ImGui::SetNextWindowPos(ImVec2(float(width) * 0.5f, float(height) * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(float(width) * 0.8f, float(height) * 0.8f), ImGuiCond_Always);
  ImGui::SetNextWindowBgAlpha(kMenuOpacity);
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav;
  if (ImGui::Begin("##quillo-runtime-ui", nullptr, flags)) {
    ImGui::TextColored(kAccent, "%s", layout.title.c_str());
    ImGui::SameLine();
    const std::vector<std::string> tabs = menu_tabs();
    // The header shows the tab's name only once its rows are open.
    ImGui::TextUnformatted(state.on_page && state.tab < int(tabs.size()) ? tabs[size_t(state.tab)].c_str()
                                                                         : "Settings");
    ImGui::Separator();
    const ImGuiStyle& style = ImGui::GetStyle();
    const bool tiles_shown =
        state.on_page && state.tab < int(tabs.size()) && tabs[size_t(state.tab)] == layout.tiles_tab;
    // Reserves three frame heights for the hint line, the notice and the Resume button, plus the
    // tiles when shown, so the rows child leaves room for them.
    const float footer_height = 3.0f * ImGui::GetFrameHeightWithSpacing() + style.ItemSpacing.y +
                                (tiles_shown ? tiles_height(layout.tiles) : 0.0f);
    if (state.on_page)
      draw_rows(state, footer_height);
    else
      draw_tab_list(state);
    if (tiles_shown) draw_tiles();
    ImGui::Separator();
    ImGui::Text("%s  Select    %s  Back    D-pad / Arrows  Navigate", layout.select_hint.c_str(),
                layout.back_hint.c_str());
    if (state.notice[0]) ImGui::TextColored(kAccent, "%s", state.notice);
    // Clicking Resume closes the menu through toggle_menu.
    if (ImGui::Button("Resume") && menu_is_open()) toggle_menu();
  }
  ImGui::End();
}

void draw_toast(int width) {
  const MenuState& state = menu_state();
  // A toast with both texts empty is not drawn.
  if (!state.toast_title[0] && !state.toast_body[0]) return;
  // Anchored at the top centre, 8 pixels down.
  ImGui::SetNextWindowPos(ImVec2(float(width) * 0.5f, 8.0f), ImGuiCond_Always, ImVec2(0.5f, 0.0f));
  ImGui::SetNextWindowBgAlpha(kToastOpacity);
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav |
                                 ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoInputs |
                                 ImGuiWindowFlags_NoFocusOnAppearing;
  if (ImGui::Begin("##quillo-toast", nullptr, flags)) {
    ImGui::TextColored(kAccent, "%s", state.toast_title);
    ImGui::Separator();
    ImGui::TextUnformatted(state.toast_body);
  }
  ImGui::End();
}

// Two bars for pause, two triangles pointing the way play goes for fast-forward and rewind, with the
// word beside them, in the top right corner where toasts never go.
void draw_play_mark(PlayMark mark, int width) {
  constexpr float kSize = 18.0f, kInset = 12.0f, kPad = 6.0f;
  static constexpr const char* kWords[] = {"", "PAUSED", "FAST", "REWIND"};
  // The words follow PlayMark's order: none, paused, fast_forward, rewinding.
  const char* word = kWords[int(mark)];
  ImDrawList* list = ImGui::GetForegroundDrawList();
  const float word_width = ImGui::CalcTextSize(word).x;
  const float right = float(width) - kInset;
  // The box spans the word, the icon and three pads: an 800-wide display and a 50-wide word give
  // right 788 and left 702.
  const float left = right - word_width - kSize - 3 * kPad;
  const ImVec2 top(left + kPad, kInset + kPad);
  list->AddRectFilled(ImVec2(left, kInset), ImVec2(right, kInset + kSize + 2 * kPad),
                      ImGui::GetColorU32(ImVec4(0, 0, 0, kToastOpacity)), 4.0f);
  const ImU32 colour = ImGui::GetColorU32(kAccent);
  const float half = kSize * 0.5f;
  if (mark == PlayMark::paused) {
    list->AddRectFilled(top, ImVec2(top.x + kSize * 0.35f, top.y + kSize), colour);
    list->AddRectFilled(ImVec2(top.x + kSize * 0.65f, top.y), ImVec2(top.x + kSize, top.y + kSize), colour);
  } else {
    const bool forward = mark == PlayMark::fast_forward;
    // Two triangles side by side, each half the icon wide; fast-forward puts the tip on the right,
    // rewind on the left.
    for (float x0 : {top.x, top.x + half}) {
      const float tip = forward ? x0 + half : x0, back = forward ? x0 : x0 + half;
      list->AddTriangleFilled(ImVec2(back, top.y), ImVec2(tip, top.y + half), ImVec2(back, top.y + kSize), colour);
    }
  }
  list->AddText(ImVec2(top.x + kSize + kPad, top.y + half - ImGui::GetTextLineHeight() * 0.5f), colour, word);
}

}  // namespace

bool create_runtime_menu(SDL_Window* window, SDL_Renderer* renderer, MenuLayout layout) {
  // The layout is installed before the ImGui setup, so it is in place even when creation fails.
  set_menu_layout(std::move(layout));
  if (!ImGui::CreateContext()) {
    std::fputs("cyc ui: the runtime menu could not be created\n", stderr);
    return false;
  }
  ImGui::GetIO().IniFilename = nullptr;  // nothing of the menu's layout is kept between runs
  ImGui::StyleColorsDark();
  if (!ImGui_ImplSDL2_InitForSDLRenderer(window)) {
    std::fputs("cyc ui: ImGui SDL2 platform initialization failed\n", stderr);
    // Each failure undoes the steps before it, so a failed call leaves no ImGui context behind.
    ImGui::DestroyContext();
    return false;
  }
  if (!ImGui_ImplSDLRenderer_Init(renderer)) {
    std::fputs("cyc ui: ImGui SDL_Renderer2 initialization failed\n", stderr);
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    return false;
  }
  // Marked as existing only after all setup succeeded, with no tile textures yet taken.
  drawing = {true, window, renderer, {}, 0};
  return true;
}

bool runtime_menu_exists() { return drawing.exists; }

void menu_feed_event(const SDL_Event& event) {
  if (drawing.exists) ImGui_ImplSDL2_ProcessEvent(&event);
}

void menu_draw() {
  const MenuState& state = menu_state();
  const bool marked = !state.open && state.play_mark != PlayMark::none;
  // Nothing is drawn when the menu is closed and there is neither a play mark nor a toast.
  if (!drawing.exists || (!state.open && !marked && !state.toast_title[0] && !state.toast_body[0])) return;
  SDL_Renderer* renderer = drawing.renderer;
  // Dear ImGui draws in drawable pixels: no logical size while it draws. Setting the logical size
  // back also gives the picture's viewport back.
  int logical_width = 0, logical_height = 0;
  SDL_RenderGetLogicalSize(renderer, &logical_width, &logical_height);
  SDL_RenderSetLogicalSize(renderer, 0, 0);
  SDL_RenderSetViewport(renderer, nullptr);
  ImGui_ImplSDLRenderer_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  // DeltaTime is in seconds, which menu_tick turns into sixtieths.
  menu_tick(ImGui::GetIO().DeltaTime);
  if (state.open) draw_menu_window(int(ImGui::GetIO().DisplaySize.x), int(ImGui::GetIO().DisplaySize.y));
  draw_toast(int(ImGui::GetIO().DisplaySize.x));
  if (marked) draw_play_mark(state.play_mark, int(ImGui::GetIO().DisplaySize.x));
  ImGui::Render();
  ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
  // Puts back the logical size read before drawing.
  SDL_RenderSetLogicalSize(renderer, logical_width, logical_height);
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
}

// Tears down in the reverse order of creation and clears the record, so exists turns false again.
void destroy_runtime_menu() {
  if (!drawing.exists) return;
  destroy_tile_textures();
  ImGui_ImplSDLRenderer_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
  drawing = {};
}

}  // namespace tw
