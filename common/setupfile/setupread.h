// Reading the setup file, as the station and the setup programs both read it.
#pragma once

#include "common/setupfile/setupdata.h"

namespace station {

// The bytes of the fields of the setup file name into image, one at a time in file order, then
// whatever follows the fields read and ignored; the file is closed again. False when the file
// cannot be opened or ends before the last field (a damaged file): image is then not filled.
bool ReadSetupImage(const char* name, SetupImage& image);

}  // namespace station
