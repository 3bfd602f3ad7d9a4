#include "common/setupfile/setupread.h"

#include "common/fileops/fileops.h"
#include "pc/files.h"

namespace station {

bool ReadSetupImage(const char* name, SetupImage& image) {
  pc::File file;
  const int error = fileops::Quietly([&] {
    file.Assign(name);
    file.Reset(1);
  });
  if (error != 0 || file.FileSize() < static_cast<long>(kSetupBytesNeeded)) {
    if (file.IsOpen()) file.Close();
    return false;
  }
  for (unsigned i = 0; i < kSetupBytesNeeded; ++i) file.Read(&image[i]);
  std::uint8_t rest = 0;
  while (!file.Eof()) file.Read(&rest);
  file.Close();
  return true;
}

}  // namespace station
