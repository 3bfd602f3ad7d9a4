// The 256-colour edition's picture-loading screen in a colour SSTV mode: one PageUp zoom, or any
// other key, ends it; the key after the zoom is left for the caller.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pc/graph.h"
#include "pc/runtime.h"
#include "station/core/lastkey.h"
#include "station/core/modes.h"
#include "station/core/services.h"
#include "station/core/settings.h"
#include "station/pictures/chooserstate.h"
#include "station/receive/loadscreen.h"
#include "station/screen/tools.h"
#include "tests/station/pictread/fixtures.h"
#include "tests/station/pictures/pictures_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempStationFolder;

TEST(PaletteLoadPictureScreen, OneZoomOrAnyKeyEndsTheScreen) {
  struct Case {
    const char* name;
    const char* script;
    char left;  // the key that comes after the screen has ended
  } cases[] = {
      {"zoom", "key Enter; wait 5 key PgUp; wait 5 key PgDn; wait 5 key x", 'x'},
      {"other key", "key Enter; wait 5 key x; wait 5 key y", 'y'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempStationFolder folder;
    pictures::PrepareFolder(folder);
    folder.Install("PAL256.BGI");
    for (const char* sub : {"PICS", "TEXT", "VIEW"}) fs::create_directory(folder / sub);
    folder.WriteFile("PICS/AA.BMP", pictread::Bmp(320, 240, 241, 8, [](int, int i) { return i % 256; }));
    char waiting = 0;
    std::uint16_t mark = 1;
    ASSERT_EQ(pictures::RunInMachine(folder, c.script,
                                     [&] {
                                       pictures::StartGraphics();
                                       station::ModeNumber = 25;
                                       station::ChooserPage = 0;
                                       station::ChooserCursor = station::ChooserCursorRecord{};
                                       station::ChooserAutoSelect = 0;
                                       station::LastKey = station::KeyRecord{};
                                       station::ListContext = 0;
                                       station::LoadPictureScreen(1);
                                       pc::Delay(7000);
                                       if (pc::KeyPressed()) waiting = static_cast<char>(pc::ReadKey());
                                       mark = station::ZoomMark;
                                     }),
              0);
    EXPECT_EQ(waiting, c.left);
    EXPECT_EQ(mark, 0);
  }
}

}  // namespace
