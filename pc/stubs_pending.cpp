// Set-up entry points of the device modules that are not written yet. Each module replaces its
// line here with its own file when it lands.
#include "pc/dac.h"
#include "pc/front.h"
#include "pc/modules.h"

namespace pc {
}  // namespace pc
