// The 256-colour edition's file chooser: the replay list's text line on background colour 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "station/core/buffers.h"
#include "station/core/lastkey.h"
#include "station/core/settings.h"
#include "station/pictures/chooser.h"
#include "station/pictures/chooserstate.h"
#include "station/pictures/lastsaved.h"
#include "tests/station/pictures/pictures_support.h"

namespace {

TEST(PaletteFileChooser, TheReplayListOnBackgroundZero) {
  testsupport::TempStationFolder folder;
  for (const char* sub : {"PICS", "TEXT", "VIEW"}) std::filesystem::create_directory(folder / sub);
  folder.WriteFile("PICS/AB.BMP", "x");
  std::string tx1, tx2;
  ASSERT_EQ(pictures::RunInMachine(folder, "type \"/\"; key Enter",
                                   [&] {
                                     pictures::SetFolders();
                                     station::ChooserPage = 0;
                                     station::ChooserCursor = station::ChooserCursorRecord{};
                                     station::ChooserAutoSelect = 0;
                                     station::ClearTxText();
                                     station::LastKey = station::KeyRecord{};
                                     station::Settings.OwnCall = "DL1ABC";
                                     station::ListContext = 0;
                                     station::FileMask = "*.*";
                                     station::FileChooser("", "");
                                     tx1 = station::TxText[1];
                                     tx2 = station::TxText[2];
                                   }),
            0);
  EXPECT_EQ(tx1, "#0;0;0;PICS\\AB.BMP");
  EXPECT_EQ(tx2, "1;255;0;170;230; REPLAY BY DL1ABC");
}

}  // namespace
