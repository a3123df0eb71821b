#include "diagnostics/session_log.h"

namespace tw {

// This program never turns the facility on.
const bool diagnostics_switched_on = false;

}  // namespace tw
