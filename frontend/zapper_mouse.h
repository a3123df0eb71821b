#pragma once
// The Zapper driven by the mouse in the window: the left button is the trigger and the pointer aims,
// in picture coordinates, with the crosshair drawn where it points.
#include "frontend/window_presentation.h"

namespace tw {

// Once per emulated frame, before it runs, while a Zapper is attached and the mouse drives it.
void update_zapper_from_mouse();
// Where the crosshair stands: where the pointer stood inside the picture at the last update, or the
// aim while the debug server drives the Zapper; not known outside the picture.
Crosshair zapper_crosshair();

// The debug server takes the Zapper over from the mouse (aim and trigger stay as it sets them) or
// gives it back.
void set_zapper_driven_by_server(bool driven);
bool zapper_driven_by_server();
// After the runtime menu closes: the trigger reads released until the button has been let go.
void hold_back_zapper_trigger();
// A window position converted to the console's picture coordinates; x and y -1 off screen.
void window_to_zapper_aim(int window_x, int window_y, i16& x, i16& y);

}  // namespace tw
