// The 256-colour edition's own mode values and names.
#include <gtest/gtest.h>

#include <string>

#include "station/core/buffers.h"
#include "station/core/modes.h"
#include "station/core/settings.h"

namespace station {
namespace {

TEST(PaletteEditionModes, AvtDivisorsM1OffsetAndUnusedCaptions) {
  struct Case {
    std::uint16_t mode, divisor;
    std::uint8_t ticks;
  } cases[] = {{33, 34960, 16}, {34, 34955, 32}, {27, 33294, 16}};
  for (const Case& c : cases) {
    SetModeParameters(c.mode);
    EXPECT_EQ(PitDivisor, c.divisor) << c.mode;
    EXPECT_EQ(TicksPerLine, c.ticks) << c.mode;
  }
  ModeNumber = 27;
  SetRxSstvParameters();
  EXPECT_EQ(LineStartOffset, 6);
  for (std::uint16_t m : {7, 8, 23, 24}) EXPECT_STREQ(ModeCaption(m), "......................") << m;
  EXPECT_STREQ(ModeCaption(19 + 16), "                      ");
}

TEST(PaletteEditionModes, FileNames) {
  EXPECT_EQ(std::string(kSetupFileName), "VELDO14.CFG");
  EXPECT_EQ(std::string(ContestSerialFile), "VELDO14.CST");
  EXPECT_EQ(std::string(ScreenImageFile), "SCRIMAG2.IMG");
}

}  // namespace
}  // namespace station
