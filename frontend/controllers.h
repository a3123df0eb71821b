#pragma once
// The game controllers a window run reads: up to 8 open controllers in SDL's joystick order, reopened
// whenever one is added or removed, and the virtual controller that scripts and remote commands press.
#include "base/types.h"
#include "frontend/input_evaluation.h"

namespace tw {

// Closes every open controller, then opens each joystick SDL knows as a game controller, in index
// order, until 8 are open, printing "[cyc input] controller %d: %s (%s)" for each.
void open_controllers();
// Closes the controllers and detaches the virtual controller.
void close_controllers();

// Attaches an SDL virtual game controller (6 axes, 21 buttons) and opens it; it is listed from the
// next reopen on. Prints "[cyc input] virtual controller attached (%d steps)", or
// "virtual controller: %s" on standard error and returns false.
bool attach_virtual_controller(int steps);
// False when no virtual controller is attached.
bool set_virtual_controller(u32 buttons, const i16 axes[kControllerAxes]);
bool set_virtual_button(int button, bool down);
bool virtual_controller_attached();

// The open controllers, for reports: how many, each one's GUID string and held buttons (bit b for SDL
// button b).
int open_controller_count();
const char* controller_guid(int index);
u32 controller_buttons(int index);

// The pass's input: the snapshot of keys (with the timed key holds) and controllers, evaluated
// against the settings' bindings, with the timed action holds merged in.
InputResult read_inputs();

}  // namespace tw
