#include "station/pictures/chooserstate.h"

namespace station {

void ClearFileNameList() {
  for (std::string& entry : FileNameList) entry = kBlankFileEntry;
}

}  // namespace station
