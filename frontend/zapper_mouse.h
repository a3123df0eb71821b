#pragma once
// The Zapper driven by the mouse in the window: the left button is the trigger and the pointer aims,
// in picture coordinates, with the crosshair drawn where it points.
#include "frontend/window_presentation.h"

namespace tw {

// Once per emulated frame, before it runs, while a Zapper is attached.
void update_zapper_from_mouse();
// Where the pointer stood inside the picture at the last update; not known outside it.
Crosshair mouse_crosshair();

}  // namespace tw
