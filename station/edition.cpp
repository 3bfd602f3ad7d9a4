#include "station/edition.h"

namespace station {
const char* EditionName() { return kPaletteEdition ? "VELDO14" : "VELDO30"; }
}  // namespace station
