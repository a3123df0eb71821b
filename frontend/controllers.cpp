/*
 * Keeps the open game controllers and one virtual controller in a single file-wide record, and
 * turns their state, with the keyboard's, into each pass's input. open_controllers fills the
 * record in SDL's joystick order. read_inputs then snapshots the keys, the timed key holds and
 * each open controller, evaluates the snapshot against the settings' bindings, and merges in the
 * timed action holds. The virtual controller is a separate joystick handle used only to set
 * buttons and axes; the readers see it only after a reopen lists it among the game controllers.
 */
#include "frontend/controllers.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "frontend/input_holds.h"
#include "frontend/settings.h"

namespace tw {

namespace {

constexpr const char* kVirtualControllerName = "Tarnowick virtual controller";

// open and guid are parallel arrays: guid[c] belongs to open[c], and only the first count entries
// are valid.
struct Controllers {
  SDL_GameController* open[kMaxControllers];
  char guid[kMaxControllers][kDeviceSize];
  int count;
  SDL_Joystick* virtual_joystick;  // the handle that sets its buttons and axes
};

// Zero-initialised at namespace scope, so count starts at 0 and virtual_joystick starts null.
Controllers controllers;

// Packs SDL controller button b into bit b of shot.buttons; for example, only buttons 0 and 3 held
// gives 0b1001 = 9. Axes are copied as SDL reports them, and the whole kDeviceSize GUID string is
// copied.
void snapshot_controller(SDL_GameController* controller, const char* guid, ControllerSnapshot& shot) {
  shot.buttons = 0;
  for (int b = 0; b < kControllerButtons; ++b)
    if (SDL_GameControllerGetButton(controller, SDL_GameControllerButton(b))) shot.buttons |= 1u << b;
  for (int a = 0; a < kControllerAxes; ++a)
    shot.axes[a] = SDL_GameControllerGetAxis(controller, SDL_GameControllerAxis(a));
  std::memcpy(shot.guid, guid, kDeviceSize);
}

void take_snapshot(InputSnapshot& shot) {
  int key_count = 0;
  const Uint8* keys = SDL_GetKeyboardState(&key_count);
  // A key reads held when SDL reports it down or a timed key hold covers it; scancodes beyond
  // SDL's array length read only the hold.
  for (int k = 0; k < kKeyCodes; ++k) shot.keys[k] = (k < key_count && keys[k]) || key_held(k);
  shot.controller_count = controllers.count;
  for (int c = 0; c < controllers.count; ++c)
    snapshot_controller(controllers.open[c], controllers.guid[c], shot.controllers[c]);
}

// The guid strings stay in place and are overwritten as controllers reopen.
void close_open_controllers() {
  for (int c = 0; c < controllers.count; ++c) SDL_GameControllerClose(controllers.open[c]);
  controllers.count = 0;
}

// Detaching needs a device index rather than the handle, so the index is found by matching the
// handle's instance ID across SDL's current joystick list; -1 when it is not listed.
int virtual_device_index() {
  const SDL_JoystickID id = SDL_JoystickInstanceID(controllers.virtual_joystick);
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_JoystickGetDeviceInstanceID(i) == id) return i;
  return -1;
}

}  // namespace

void open_controllers() {
  // Starting again from a count of zero drops unplugged controllers and renumbers the rest in
  // SDL's order.
  close_open_controllers();
  for (int i = 0; i < SDL_NumJoysticks() && controllers.count < kMaxControllers; ++i) {
    if (!SDL_IsGameController(i)) continue;
    SDL_GameController* controller = SDL_GameControllerOpen(i);
    if (!controller) continue;
    // The GUID is written straight into the slot the controller will take, before count is
    // incremented.
    char* guid = controllers.guid[controllers.count];
    SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(SDL_GameControllerGetJoystick(controller)), guid, kDeviceSize);
    const char* name = SDL_GameControllerName(controller);
    std::printf("[cyc input] controller %d: %s (%s)\n", controllers.count, name ? name : "", guid);
    controllers.open[controllers.count++] = controller;
  }
  std::fflush(stdout);
}

void close_controllers() {
  close_open_controllers();
  if (!controllers.virtual_joystick) return;
  // The index is looked up before the handle is closed, because the instance ID comes from the
  // open handle.
  const int index = virtual_device_index();
  SDL_JoystickClose(controllers.virtual_joystick);
  if (index >= 0) SDL_JoystickDetachVirtual(index);
  controllers.virtual_joystick = nullptr;
}

bool attach_virtual_controller(int steps) {
  SDL_VirtualJoystickDesc description{};
  description.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  description.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  description.naxes = kControllerAxes;
  description.nbuttons = kControllerButtons;
  description.name = kVirtualControllerName;
  const int index = SDL_JoystickAttachVirtualEx(&description);
  // A failed attach gives a negative index and opens nothing; a failed open after a good attach
  // detaches the device again, so no device stays attached without a handle.
  SDL_Joystick* joystick = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
  if (!joystick) {
    std::fprintf(stderr, "virtual controller: %s\n", SDL_GetError());
    if (index >= 0) SDL_JoystickDetachVirtual(index);
    return false;
  }
  controllers.virtual_joystick = joystick;
  std::printf("[cyc input] virtual controller attached (%d steps)\n", steps);
  std::fflush(stdout);
  return true;
}

// Sets every button and axis at once: bit b pressed, else released. For example, buttons = 5
// presses buttons 0 and 2 and releases all the others.
bool set_virtual_controller(u32 buttons, const i16 axes[kControllerAxes]) {
  if (!controllers.virtual_joystick) return false;
  for (int b = 0; b < kControllerButtons; ++b)
    SDL_JoystickSetVirtualButton(controllers.virtual_joystick, b, (buttons >> b) & 1 ? SDL_PRESSED : SDL_RELEASED);
  for (int a = 0; a < kControllerAxes; ++a) SDL_JoystickSetVirtualAxis(controllers.virtual_joystick, a, axes[a]);
  return true;
}

// True only when a virtual controller is attached, the index is in range and SDL accepts the
// change.
bool set_virtual_button(int button, bool down) {
  return controllers.virtual_joystick && button >= 0 && button < kControllerButtons &&
         SDL_JoystickSetVirtualButton(controllers.virtual_joystick, button, down ? SDL_PRESSED : SDL_RELEASED) == 0;
}

bool virtual_controller_attached() { return controllers.virtual_joystick != nullptr; }

int open_controller_count() { return controllers.count; }

const char* controller_guid(int index) { return controllers.guid[index]; }

// Reads the controller live rather than from the last snapshot; index must be below
// open_controller_count().
u32 controller_buttons(int index) {
  ControllerSnapshot shot;
  snapshot_controller(controllers.open[index], controllers.guid[index], shot);
  return shot.buttons;
}

InputResult read_inputs() {
  // Static so that it is not rebuilt on the stack each pass; take_snapshot rewrites every key and
  // the first controller_count controllers, which are all that evaluation reads.
  static InputSnapshot shot;  // a kilobyte, taken every pass
  take_snapshot(shot);
  // Timed action holds can only set pad bits and shortcuts on top of the evaluated result, never
  // clear them.
  InputResult result = evaluate_inputs(shot, settings.bindings);
  merge_action_holds(result);
  return result;
}

}  // namespace tw
