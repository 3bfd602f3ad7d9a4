// A setup file made by KIRPO30.EXE through its screens, read by the station's own start-up
// loader: what the setup program stores is what the station works with.
#include <gtest/gtest.h>

#include <string>

#include "pc/machine.h"
#include "station/core/lastkey.h"
#include "station/core/settings.h"
#include "tests/support/station_folder.h"

namespace {

using testsupport::TempStationFolder;

void LoadOnly() {
  station::LastKey = station::KeyRecord{};
  station::LoadSetupData();
}

TEST(SetupRoundTrip, TheStationLoadsWhatTheSetupProgramWrote) {
  TempStationFolder folder;
  folder.Install("HICOL32.B0");
  folder.Install("HICOL32.B2");
  const std::string script =
      "key 1\ntype \"-120\\r1900\\rq\\r\"\n"  // table row 1: -120, 1900, then leave
      "key 2\ntype \"25\\r\"\n"               // clock
      "key 3\ntype \"2\\r3\\r\"\n"            // port $0278, 5-bit converter
      "key 4\ntype \"c:\\\\rx\\r\"\nkey down\nkey down\nkey down\nkey down\nkey down\nkey down\nkey down\n"
      "type \"view\\r\"\n"                          // first and last folder
      "key 5\ntype \"LA1ABC\\r2\\r1\\r1500\\r\"\n"  // call, Morse options and tone
      "key 6\ntype \"17\\r\"\nkey space\nkey enter\nkey space\nkey enter\nkey space\nkey enter\n"
      "key 7\ntype \"1\\r\"\n"  // HICOL32.B2
      "key esc\nkey enter\n";
  folder.WriteFile("keys.txt", script);
  const testsupport::RunResult run = testsupport::RunDeliverable(
      folder, "KIRPO30.EXE", {"--script=" + (folder / "keys.txt").string(), "--max-seconds=120"});
  ASSERT_EQ(run.exit_code, 0) << run.output;

  pc::Options options;
  options.Set("dir", folder.path().string());
  options.Set("front", "headless");
  ASSERT_EQ(pc::RunProgramWith(options, pc::ProgramInfo{"VELDO30.EXE"}, LoadOnly), 0);

  EXPECT_EQ(station::Settings.ModeTimingTable[1][1], -120);
  EXPECT_EQ(station::Settings.ModeTimingTable[1][2], 1900);
  EXPECT_EQ(station::Settings.ModeTimingTable[1][3], 0);
  EXPECT_EQ(station::Settings.ClockMhz, 25);
  EXPECT_EQ(station::Settings.PortAddress, 0x0278);
  EXPECT_EQ(station::Settings.AdResolution, 3);
  EXPECT_EQ(station::Settings.FaxBwTextFolder, "C:\\RX\\");
  EXPECT_EQ(station::Settings.FaxColorTextFolder, "");
  EXPECT_EQ(station::Settings.ViewfileFolder, "VIEW\\");
  EXPECT_EQ(station::Settings.OwnCall, "LA1ABC");
  EXPECT_EQ(station::CwIdOn, 1);
  EXPECT_EQ(station::Settings.CwAtStart, 2);
  EXPECT_EQ(station::Settings.CwAtEnd, 1);
  EXPECT_EQ(station::Settings.CwToneHz, 1500);
  EXPECT_EQ(station::Settings.StartMode, 17);
  EXPECT_EQ(station::Settings.ContestMode, 1);
  EXPECT_EQ(station::Settings.SaveBeforeTransmit, 1);
  EXPECT_EQ(station::Settings.RxAutostart, 1);
  EXPECT_EQ(station::Settings.DriverName, "HICOL32");
  EXPECT_EQ(station::Settings.GraphicsMode, 2);
  EXPECT_EQ(station::Settings.ScreenWidth, 640);
  EXPECT_EQ(station::Settings.ScreenHeight, 480);
  // The contest serial file made empty by the setup program is taken up by the station.
  EXPECT_TRUE(std::filesystem::exists(folder / "VELDO30.CST"));
}

}  // namespace
