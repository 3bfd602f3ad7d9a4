#include "station/edition.h"

namespace station {
const char* EditionName() { return kEdition.name; }
}  // namespace station
