#pragma once
// What the Zapper's light sensor sees of the picture: a pixel bright enough near its aim lights the
// sensor, which then reads light for about as long as a television's phosphor keeps glowing.
#include "base/types.h"

namespace tw {

// Every pixel the picture unit puts in the frame while a Zapper is attached.
void zapper_see_pixel(u32 x, u32 y, u16 code);

}  // namespace tw
