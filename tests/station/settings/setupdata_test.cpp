#include "common/setupfile/setupdata.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace station {
namespace {

std::vector<std::uint8_t> BytesAt(const SetupImage& image, unsigned offset, unsigned count) {
  return std::vector<std::uint8_t>(image.begin() + offset, image.begin() + offset + count);
}

TEST(SetupImage, NewSetupWritesItsDefaultsAtTheirOffsets) {
  const SetupImage image = EncodeSetupData(NewSetupData());
  struct Case {
    unsigned offset;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {0, {0x00, 0x0A}},                       // ClockMhz 10
      {2, {0x00, 0x00}},                       // reserved word
      {4, {0x00, 0x0F}},                       // AdResolution 15
      {262, {0x03, 0x78}},                     // PortAddress
      {314, {1, 1, 0, 1, 0, 0, 0, 46, 0, 0}},  // reserved, mode, port choice ...
      {324, {0x02, 0x80, 0x01, 0xE0}},         // 640 x 480
      {538, {0, 0, 0, 0, 0, 0}},               // Morse options, reserved, StartMode
      {544, {0x03, 0x20, 0, 0, 0}},            // CwToneHz 800, flags
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BytesAt(image, c.offset, static_cast<unsigned>(c.bytes.size())), c.bytes) << "offset " << c.offset;
  }
  for (unsigned i = 6; i < 262; ++i) EXPECT_EQ(image[i], 0) << "timing table byte " << i;
  for (unsigned i = 264; i < 314; ++i) EXPECT_EQ(image[i], 0) << "text byte " << i;
  for (unsigned i = 328; i < 538; ++i) EXPECT_EQ(image[i], 0) << "text byte " << i;
  for (unsigned i = 549; i < kSetupFileSize; ++i) EXPECT_EQ(image[i], 0) << "padding byte " << i;
}

TEST(SetupImage, TimingTableIsStoredColumnAfterColumnHighByteFirst) {
  EXPECT_EQ(ModeTimingOffset(1, 1), 6u);
  EXPECT_EQ(ModeTimingOffset(2, 1), 38u);
  EXPECT_EQ(ModeTimingOffset(1, 16), 36u);
  EXPECT_EQ(ModeTimingOffset(8, 16), 260u);

  SetupData d;
  d.ModeTimingTable[1][1] = 32767;
  d.ModeTimingTable[1][2] = -1;
  d.ModeTimingTable[16][1] = 0x1234;
  d.ModeTimingTable[16][8] = -32768;
  const SetupImage image = EncodeSetupData(d);
  EXPECT_EQ(BytesAt(image, 6, 2), (std::vector<std::uint8_t>{0x7F, 0xFF}));
  EXPECT_EQ(BytesAt(image, 38, 2), (std::vector<std::uint8_t>{0xFF, 0xFF}));
  EXPECT_EQ(BytesAt(image, 36, 2), (std::vector<std::uint8_t>{0x12, 0x34}));
  EXPECT_EQ(BytesAt(image, 260, 2), (std::vector<std::uint8_t>{0x80, 0x00}));
  EXPECT_EQ(DecodeSetupData(image), d);
}

TEST(SetupImage, EveryFieldRoundTripsIncludingTheReservedOnes) {
  SetupData d;
  d.ClockMhz = -7;
  d.Reserved2 = 0xBEEF;
  d.AdResolution = 3;
  for (int r = 1; r <= kModeTimingRows; ++r) {
    for (int c = 1; c <= kModeTimingColumns; ++c)
      d.ModeTimingTable[r][c] = static_cast<std::int16_t>((r * 100 + c) * (c % 2 ? 1 : -1));
  }
  d.PortAddress = 0x278;
  d.DriverName = "HICOL15";
  d.ViewfileFolder = "C:\\VIEW\\";
  d.Reserved314 = 9;
  d.Reserved315 = 8;
  d.GraphicsMode = 2;
  d.PortChoice = 4;
  d.Reserved318 = 7;
  d.VideoListIndex = 3;
  d.Reserved320 = {1, 2, 3, 4};
  d.ScreenWidth = 800;
  d.ScreenHeight = 600;
  const auto folders = SetupFolders(d);
  for (int i = 0; i < 8; ++i) *folders[i] = "F" + std::to_string(i) + "\\";
  d.OwnCall = "oz9abc";
  d.CwAtStart = 1;
  d.CwAtEnd = 2;
  d.Reserved540 = {5, 6, 7};
  d.StartMode = 27;
  d.CwToneHz = 1000;
  d.ContestMode = 1;
  d.SaveBeforeTransmit = 1;
  d.RxAutostart = 2;
  const SetupImage image = EncodeSetupData(d);
  EXPECT_EQ(DecodeSetupData(image), d);
  EXPECT_EQ(image[kSetupLayout[kFieldReserved318].offset], 7);
  EXPECT_EQ(image[kSetupLayout[kFieldStartMode].offset], 27);
  for (unsigned i = 549; i < kSetupFileSize; ++i) ASSERT_EQ(image[i], 0) << "padding byte " << i;
}

TEST(SetupImage, TextsAreCutToTheirWidthAndZeroPadded) {
  SetupData d;
  d.FaxBwTextFolder = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234";  // 30 characters
  d.FaxColorTextFolder = "NEXT\\";
  d.OwnCall = "0123456789";  // fills its field
  d.SstvBwTextFolder = "X";
  const SetupImage image = EncodeSetupData(d);
  const SetupData back = DecodeSetupData(image);
  EXPECT_EQ(back.FaxBwTextFolder, "ABCDEFGHIJKLMNOPQRSTUVWXY");
  EXPECT_EQ(back.FaxColorTextFolder, "NEXT\\");
  EXPECT_EQ(image[353], 'N');
  EXPECT_EQ(back.OwnCall, "0123456789");
  EXPECT_EQ(image[537], '9');
  EXPECT_EQ(image[538], 0);  // CwAtStart follows directly
  EXPECT_EQ(image[378], 'X');
  for (unsigned i = 379; i < 403; ++i) EXPECT_EQ(image[i], 0) << i;
}

TEST(SetupImage, ZeroBytesInsideATextAreSkipped) {
  SetupImage image = EncodeSetupData(NewSetupData());
  const std::uint8_t raw[] = {'a', 'b', 0, 'c', 'd', 0, 0, 'e'};
  for (unsigned i = 0; i < sizeof raw; ++i) image[kSetupLayout[kFieldDriverName].offset + i] = raw[i];
  image[528] = 0;
  image[529] = 'O';
  image[537] = 'Z';
  const SetupData d = DecodeSetupData(image);
  EXPECT_EQ(d.DriverName, "abcde");
  EXPECT_EQ(d.OwnCall, "OZ");
}

}  // namespace
}  // namespace station
