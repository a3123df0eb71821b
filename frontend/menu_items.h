#pragma once
// This program's rows of the runtime menu and what they do: display, graphics and audio settings,
// pause, save and load with the list of state slots, rewind and the input recording, the console's reset button,
// the disk drive, the bindings of both players' buttons and of the shortcuts, the Zapper, and quit.
#include "base/types.h"
#include "frontend/binding_rows.h"
#include "frontend/menu.h"

namespace tw {

// What the rows act on, handed over by the window.
struct MenuHost {
  void (*apply_window_settings)();
  bool (*save_settings)();
  void (*quit)();
  u32 (*ticks)();  // milliseconds
  // The host calls refresh_menu_slots after these, as after any change to the slots.
  bool (*save_state)(int slot);
  bool (*load_state)(int slot);
  void (*pick_slot)(int slot);  // makes it the current slot
  void (*press_reset_button)();
  bool zapper_attached;
  bool (*rewind)();       // ten seconds back, or as far as the history goes
  bool (*write_input)();  // the recorded session as an input script in the saves folder
  bool disk_system;       // a disk image: the Disk Drive rows and the disk shortcut's row
  void (*pause)();        // the game stays stopped once the menu closes, until the pause shortcut
};

constexpr u32 kQuitConfirmMs = 3000;

// The System tab's list of state slots follows the slot files and the current slot.
void refresh_menu_slots();

// The rows and callbacks; the title is "FAMICOM DISK SYSTEM" for disk images, else "NES".
MenuLayout runtime_menu_layout(const MenuHost& host);

// While the menu waits for a binding (Enter on a Controls row): the input binds the row, taking it
// from any row that had it, and the settings are saved; Escape cancels.
void menu_take_binding_input(const CapturedInput& input);

}  // namespace tw
