/*
 * Holds the process's single settings record and resets it to the defaults.
 */
#include "frontend/settings.h"

namespace tw {

Settings settings;

void reset_settings() { settings = Settings{}; }

}  // namespace tw
