// The setup file: 1024 bytes of fixed fields without header, tag or checksum, written by the
// setup programs and read by the station at start-up. This is the one description of its layout:
// the offset and width of every field, what a new setup writes into it, and the conversion
// between a complete record and the 1024-byte image.
//
// Words are stored high byte first. Text fields hold their characters followed by zero bytes up
// to their width; a reader takes every non-zero byte of the field in order (a zero byte inside
// the field is skipped, it does not end the text).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace station {

constexpr unsigned kSetupFileSize = 1024;
// A reader needs the bytes up to and including offset 549; a shorter file is a read error.
constexpr unsigned kSetupBytesNeeded = 550;
constexpr unsigned kSetupTextWidth = 25;
constexpr unsigned kSetupCallWidth = 10;
constexpr int kModeTimingRows = 16;
constexpr int kModeTimingColumns = 8;

// File names of the two editions (the older name is adopted by the setup program).
constexpr const char* kSetupFileName30 = "VELDO30.CFG";
constexpr const char* kSetupFileName14 = "VELDO14.CFG";
constexpr const char* kOldSetupFileName30 = "VELDO30.DAT";
constexpr const char* kOldSetupFileName14 = "VELDO14.DAT";

enum class SetupFieldKind : std::uint8_t {
  kWord,         // 16-bit unsigned, high byte first
  kSignedWord,   // 16-bit signed, high byte first
  kTimingTable,  // 128 signed words, column after column
  kText,         // characters, zero-padded to the width
  kByte,
  kBytes,    // reserved bytes kept as they are
  kPadding,  // zero bytes to the end of the file
};

// The fields in file order.
enum SetupFieldId : int {
  kFieldClockMhz,
  kFieldReserved2,
  kFieldAdResolution,
  kFieldModeTimingTable,
  kFieldPortAddress,
  kFieldDriverName,
  kFieldViewfileFolder,
  kFieldReserved314,
  kFieldReserved315,
  kFieldGraphicsMode,
  kFieldPortChoice,
  kFieldReserved318,
  kFieldVideoListIndex,
  kFieldReserved320,
  kFieldScreenWidth,
  kFieldScreenHeight,
  kFieldFaxBwTextFolder,
  kFieldFaxColorTextFolder,
  kFieldSstvBwTextFolder,
  kFieldSstvColorTextFolder,
  kFieldFaxBwPictureFolder,
  kFieldFaxColorPictureFolder,
  kFieldSstvBwPictureFolder,
  kFieldSstvColorPictureFolder,
  kFieldOwnCall,
  kFieldCwAtStart,
  kFieldCwAtEnd,
  kFieldReserved540,
  kFieldStartMode,
  kFieldCwToneHz,
  kFieldContestMode,
  kFieldSaveBeforeTransmit,
  kFieldRxAutostart,
  kFieldPadding,
  kSetupFieldCount
};

struct SetupField {
  const char* name;
  std::uint16_t offset;
  std::uint16_t size;
  SetupFieldKind kind;
};

inline constexpr SetupField kSetupLayout[kSetupFieldCount] = {
    {"ClockMhz", 0, 2, SetupFieldKind::kSignedWord},
    {"Reserved2", 2, 2, SetupFieldKind::kWord},
    {"AdResolution", 4, 2, SetupFieldKind::kWord},
    {"ModeTimingTable", 6, 256, SetupFieldKind::kTimingTable},
    {"PortAddress", 262, 2, SetupFieldKind::kWord},
    {"DriverName", 264, kSetupTextWidth, SetupFieldKind::kText},
    {"ViewfileFolder", 289, kSetupTextWidth, SetupFieldKind::kText},
    {"Reserved314", 314, 1, SetupFieldKind::kByte},
    {"Reserved315", 315, 1, SetupFieldKind::kByte},
    {"GraphicsMode", 316, 1, SetupFieldKind::kByte},
    {"PortChoice", 317, 1, SetupFieldKind::kByte},
    {"Reserved318", 318, 1, SetupFieldKind::kByte},
    {"VideoListIndex", 319, 1, SetupFieldKind::kByte},
    {"Reserved320", 320, 4, SetupFieldKind::kBytes},
    {"ScreenWidth", 324, 2, SetupFieldKind::kWord},
    {"ScreenHeight", 326, 2, SetupFieldKind::kWord},
    {"FaxBwTextFolder", 328, kSetupTextWidth, SetupFieldKind::kText},
    {"FaxColorTextFolder", 353, kSetupTextWidth, SetupFieldKind::kText},
    {"SstvBwTextFolder", 378, kSetupTextWidth, SetupFieldKind::kText},
    {"SstvColorTextFolder", 403, kSetupTextWidth, SetupFieldKind::kText},
    {"FaxBwPictureFolder", 428, kSetupTextWidth, SetupFieldKind::kText},
    {"FaxColorPictureFolder", 453, kSetupTextWidth, SetupFieldKind::kText},
    {"SstvBwPictureFolder", 478, kSetupTextWidth, SetupFieldKind::kText},
    {"SstvColorPictureFolder", 503, kSetupTextWidth, SetupFieldKind::kText},
    {"OwnCall", 528, kSetupCallWidth, SetupFieldKind::kText},
    {"CwAtStart", 538, 1, SetupFieldKind::kByte},
    {"CwAtEnd", 539, 1, SetupFieldKind::kByte},
    {"Reserved540", 540, 3, SetupFieldKind::kBytes},
    {"StartMode", 543, 1, SetupFieldKind::kByte},
    {"CwToneHz", 544, 2, SetupFieldKind::kWord},
    {"ContestMode", 546, 1, SetupFieldKind::kByte},
    {"SaveBeforeTransmit", 547, 1, SetupFieldKind::kByte},
    {"RxAutostart", 548, 1, SetupFieldKind::kByte},
    {"Padding", 549, kSetupFileSize - 549, SetupFieldKind::kPadding},
};

constexpr bool SetupLayoutIsContiguous() {
  unsigned next = 0;
  for (const SetupField& f : kSetupLayout) {
    if (f.offset != next) return false;
    next += f.size;
  }
  return next == kSetupFileSize;
}
static_assert(SetupLayoutIsContiguous(), "the setup fields must tile the 1024-byte file");
static_assert(kSetupLayout[kFieldPadding].offset + 1 == kSetupBytesNeeded);

// File offset of the ModeTimingTable value of column 1..8, row 1..16.
constexpr unsigned ModeTimingOffset(int column, int row) {
  return kSetupLayout[kFieldModeTimingTable].offset + 32u * (column - 1) + 2u * (row - 1);
}

// Every field of the file, the reserved ones included, so that a setup program can write back
// what it loaded. Text fields keep what they are given; the encoder writes at most the field's
// width of them.
struct SetupData {
  std::int16_t ClockMhz = 10;
  std::uint16_t Reserved2 = 0;
  std::uint16_t AdResolution = 15;
  // ModeTimingTable[row 1..16][column 1..8]; index 0 unused.
  std::int16_t ModeTimingTable[kModeTimingRows + 1][kModeTimingColumns + 1] = {};
  std::uint16_t PortAddress = 0x0378;
  std::string DriverName;
  std::string ViewfileFolder;
  std::uint8_t Reserved314 = 1;
  std::uint8_t Reserved315 = 1;
  std::uint8_t GraphicsMode = 0;
  std::uint8_t PortChoice = 1;
  std::uint8_t Reserved318 = 0;
  std::uint8_t VideoListIndex = 0;
  std::array<std::uint8_t, 4> Reserved320 = {0, 46, 0, 0};
  std::uint16_t ScreenWidth = 640;
  std::uint16_t ScreenHeight = 480;
  std::string FaxBwTextFolder;
  std::string FaxColorTextFolder;
  std::string SstvBwTextFolder;
  std::string SstvColorTextFolder;
  std::string FaxBwPictureFolder;
  std::string FaxColorPictureFolder;
  std::string SstvBwPictureFolder;
  std::string SstvColorPictureFolder;
  std::string OwnCall;
  std::uint8_t CwAtStart = 0;
  std::uint8_t CwAtEnd = 0;
  std::array<std::uint8_t, 3> Reserved540 = {0, 0, 0};
  std::uint8_t StartMode = 0;
  std::uint16_t CwToneHz = 800;
  std::uint8_t ContestMode = 0;
  std::uint8_t SaveBeforeTransmit = 0;
  std::uint8_t RxAutostart = 0;

  bool operator==(const SetupData&) const = default;
};

using SetupImage = std::array<std::uint8_t, kSetupFileSize>;

// What a new setup writes: the member initialisers above.
inline SetupData NewSetupData() { return SetupData{}; }

// The 1024-byte image of a record: every field at its offset, texts cut to their width and
// zero-padded, the padding zero.
SetupImage EncodeSetupData(const SetupData& data);
// The record of an image: every field as a reader takes it (texts gathered from their non-zero
// bytes, without upper-casing or any other rule of the station's or the setup's loader).
SetupData DecodeSetupData(const SetupImage& image);

// The text of one field's bytes: every non-zero byte in order.
std::string GatherSetupText(const std::uint8_t* field, unsigned width);
// The 8 text folders and picture folders of a record, in file order.
std::array<std::string*, 8> SetupFolders(SetupData& data);
std::array<const std::string*, 8> SetupFolders(const SetupData& data);

}  // namespace station
