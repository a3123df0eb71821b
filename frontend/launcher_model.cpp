/*
 * Converts between the settings record and the launcher's editable model. launcher_model_from
 * fills the model for display. copy_launcher_model_back writes the edited values back: it clamps
 * numbers, turns switches into 0 or 1, and keeps the record's binding wherever the model offers a
 * code the checks reject. The two on/off encodings differ, so the Zapper switches go out as 1 or
 * -1 and come back as 1 only when positive.
 */
#include "frontend/launcher_model.h"

#include <algorithm>
#include <cstring>

namespace tw {

namespace {

// Copies at most N-1 characters, stopping at the first NUL within the first min(N-1, M) bytes, and
// always terminates the result. For example, a 256-byte source copied into a 64-byte field keeps
// at most 63 characters.
template <size_t N, size_t M>
void copy_text(char (&to)[N], const char (&from)[M]) {
  const size_t length = strnlen(from, std::min(N - 1, M));
  std::memcpy(to, from, length);
  to[length] = '\0';
}

int on_off(bool on) { return on ? kLauncherOn : kLauncherOff; }
u8 flag(int value) { return value != 0 ? 1 : 0; }

// Zero passes unchecked; any other pad code must decode to an input kind other than none.
bool valid_pad_code(i32 code) { return code == 0 || decode_pad_code(code).kind != PadInputKind::none; }

// Each half of the pair is judged on its own, so an invalid key keeps the current key while a
// valid pad code in the same pair is still taken.
BindingPair checked_binding(const BindingPair& offered, const BindingPair& current) {
  return {offered.key == 0 || valid_key_code(offered.key) ? offered.key : current.key,
          valid_pad_code(offered.pad) ? offered.pad : current.pad};
}

}  // namespace

LauncherModel launcher_model_from(const Settings& record, bool disk_image) {
  LauncherModel m{};
  m.window_scale = record.window_scale;
  m.fullscreen = record.fullscreen;
  m.integer_scale = record.integer_scale;
  m.linear_filter = record.linear_filter;
  m.vsync = record.vsync ? kLauncherVsyncOn : kLauncherVsyncOff;
  m.audio_enabled = record.audio_enabled;
  m.volume = record.volume;
  m.skip_launcher = record.skip_launcher;
  copy_text(m.player_name, record.player_name);
  m.hd_pack_enabled = record.hd_pack_enabled;
  copy_text(m.hd_pack_dir, record.hd_pack_dir);
  m.zapper_mouse = on_off(record.zapper_mouse);
  m.crosshair = on_off(record.crosshair);
  copy_text(m.bios, record.bios);
  const Bindings& b = record.bindings;
  for (int p = 0; p < kPlayers; ++p) {
    LauncherPlayer& player = m.players[p];
    player.source = b.source[p];
    player.deadzone = b.deadzone[p];
    copy_text(player.device, b.device[p]);
    std::copy(std::begin(b.buttons[p]), std::end(b.buttons[p]), player.buttons);
  }
  // Each shortcut entry carries its default beside its binding; the disk shortcut is left out
  // unless the image is a disk.
  const Bindings defaults = default_bindings();
  for (int s = 0; s < kShortcutCount; ++s)
    if (s != kShortcutDisk || disk_image)
      m.shortcuts.push_back({s, shortcut_label(s), b.shortcuts[s], defaults.shortcuts[s]});
  return m;
}

void copy_launcher_model_back(const LauncherModel& m, Settings& record) {
  record.window_scale = std::clamp(m.window_scale, 1, 8);
  record.fullscreen = std::clamp(m.fullscreen, 0, 2);
  record.integer_scale = flag(m.integer_scale);
  record.linear_filter = flag(m.linear_filter);
  record.vsync = m.vsync == 1 || m.vsync == 3 ? 1 : 0;
  record.audio_enabled = flag(m.audio_enabled);
  record.volume = std::clamp(m.volume, 0, 100);
  record.skip_launcher = flag(m.skip_launcher);
  copy_text(record.player_name, m.player_name);
  record.hd_pack_enabled = flag(m.hd_pack_enabled);
  copy_text(record.hd_pack_dir, m.hd_pack_dir);
  record.zapper_mouse = m.zapper_mouse > 0 ? 1 : 0;
  record.crosshair = m.crosshair > 0 ? 1 : 0;
  copy_text(record.bios, m.bios);
  Bindings& b = record.bindings;
  for (int p = 0; p < kPlayers; ++p) {
    const LauncherPlayer& player = m.players[p];
    b.source[p] = std::clamp(player.source, 0, 2);
    b.deadzone[p] = std::clamp(player.deadzone, 0, 100);
    copy_text(b.device[p], player.device);
    for (int button = 0; button < kPadButtons; ++button)
      b.buttons[p][button] = checked_binding(player.buttons[button], b.buttons[p][button]);
  }
  for (const LauncherShortcut& s : m.shortcuts)
    if (s.shortcut >= 0 && s.shortcut < kShortcutCount)
      b.shortcuts[s.shortcut] = checked_binding(s.binding, b.shortcuts[s.shortcut]);
}

}  // namespace tw
