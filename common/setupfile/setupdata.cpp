#include "common/setupfile/setupdata.h"

namespace station {
namespace {

const SetupField& Field(SetupFieldId id) { return kSetupLayout[id]; }

void PutWord(SetupImage& image, SetupFieldId id, std::uint16_t value) {
  image[Field(id).offset] = static_cast<std::uint8_t>(value >> 8);
  image[Field(id).offset + 1] = static_cast<std::uint8_t>(value & 0xFF);
}

std::uint16_t GetWord(const SetupImage& image, unsigned offset) {
  return static_cast<std::uint16_t>(image[offset] << 8 | image[offset + 1]);
}

std::uint16_t GetWord(const SetupImage& image, SetupFieldId id) { return GetWord(image, Field(id).offset); }

void PutByte(SetupImage& image, SetupFieldId id, std::uint8_t value) { image[Field(id).offset] = value; }

std::uint8_t GetByte(const SetupImage& image, SetupFieldId id) { return image[Field(id).offset]; }

void PutText(SetupImage& image, SetupFieldId id, const std::string& text) {
  const SetupField& f = Field(id);
  for (unsigned i = 0; i < f.size; ++i) {
    image[f.offset + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0;
  }
}

std::string GetText(const SetupImage& image, SetupFieldId id) {
  return GatherSetupText(&image[Field(id).offset], Field(id).size);
}

// The 8 folder fields in file order and the members that hold them.
struct FolderField {
  SetupFieldId id;
  std::string SetupData::*member;
};
constexpr FolderField kFolderFields[8] = {
    {kFieldFaxBwTextFolder, &SetupData::FaxBwTextFolder},
    {kFieldFaxColorTextFolder, &SetupData::FaxColorTextFolder},
    {kFieldSstvBwTextFolder, &SetupData::SstvBwTextFolder},
    {kFieldSstvColorTextFolder, &SetupData::SstvColorTextFolder},
    {kFieldFaxBwPictureFolder, &SetupData::FaxBwPictureFolder},
    {kFieldFaxColorPictureFolder, &SetupData::FaxColorPictureFolder},
    {kFieldSstvBwPictureFolder, &SetupData::SstvBwPictureFolder},
    {kFieldSstvColorPictureFolder, &SetupData::SstvColorPictureFolder},
};

}  // namespace

std::string GatherSetupText(const std::uint8_t* field, unsigned width) {
  std::string text;
  for (unsigned i = 0; i < width; ++i) {
    if (field[i] != 0) text += static_cast<char>(field[i]);
  }
  return text;
}

std::array<std::string*, 8> SetupFolders(SetupData& d) {
  std::array<std::string*, 8> folders{};
  for (int i = 0; i < 8; ++i) folders[i] = &(d.*kFolderFields[i].member);
  return folders;
}

std::array<const std::string*, 8> SetupFolders(const SetupData& d) {
  std::array<const std::string*, 8> folders{};
  for (int i = 0; i < 8; ++i) folders[i] = &(d.*kFolderFields[i].member);
  return folders;
}

SetupImage EncodeSetupData(const SetupData& d) {
  SetupImage image{};
  PutWord(image, kFieldClockMhz, static_cast<std::uint16_t>(d.ClockMhz));
  PutWord(image, kFieldReserved2, d.Reserved2);
  PutWord(image, kFieldAdResolution, d.AdResolution);
  for (int c = 1; c <= kModeTimingColumns; ++c) {
    for (int r = 1; r <= kModeTimingRows; ++r) {
      const auto v = static_cast<std::uint16_t>(d.ModeTimingTable[r][c]);
      image[ModeTimingOffset(c, r)] = static_cast<std::uint8_t>(v >> 8);
      image[ModeTimingOffset(c, r) + 1] = static_cast<std::uint8_t>(v & 0xFF);
    }
  }
  PutWord(image, kFieldPortAddress, d.PortAddress);
  PutText(image, kFieldDriverName, d.DriverName);
  PutText(image, kFieldViewfileFolder, d.ViewfileFolder);
  PutByte(image, kFieldReserved314, d.Reserved314);
  PutByte(image, kFieldReserved315, d.Reserved315);
  PutByte(image, kFieldGraphicsMode, d.GraphicsMode);
  PutByte(image, kFieldPortChoice, d.PortChoice);
  PutByte(image, kFieldReserved318, d.Reserved318);
  PutByte(image, kFieldVideoListIndex, d.VideoListIndex);
  for (unsigned i = 0; i < d.Reserved320.size(); ++i) image[Field(kFieldReserved320).offset + i] = d.Reserved320[i];
  PutWord(image, kFieldScreenWidth, d.ScreenWidth);
  PutWord(image, kFieldScreenHeight, d.ScreenHeight);
  for (const FolderField& f : kFolderFields) PutText(image, f.id, d.*f.member);
  PutText(image, kFieldOwnCall, d.OwnCall);
  PutByte(image, kFieldCwAtStart, d.CwAtStart);
  PutByte(image, kFieldCwAtEnd, d.CwAtEnd);
  for (unsigned i = 0; i < d.Reserved540.size(); ++i) image[Field(kFieldReserved540).offset + i] = d.Reserved540[i];
  PutByte(image, kFieldStartMode, d.StartMode);
  PutWord(image, kFieldCwToneHz, d.CwToneHz);
  PutByte(image, kFieldContestMode, d.ContestMode);
  PutByte(image, kFieldSaveBeforeTransmit, d.SaveBeforeTransmit);
  PutByte(image, kFieldRxAutostart, d.RxAutostart);
  return image;
}

SetupData DecodeSetupData(const SetupImage& image) {
  SetupData d;
  d.ClockMhz = static_cast<std::int16_t>(GetWord(image, kFieldClockMhz));
  d.Reserved2 = GetWord(image, kFieldReserved2);
  d.AdResolution = GetWord(image, kFieldAdResolution);
  for (int c = 1; c <= kModeTimingColumns; ++c) {
    for (int r = 1; r <= kModeTimingRows; ++r) {
      d.ModeTimingTable[r][c] = static_cast<std::int16_t>(GetWord(image, ModeTimingOffset(c, r)));
    }
  }
  d.PortAddress = GetWord(image, kFieldPortAddress);
  d.DriverName = GetText(image, kFieldDriverName);
  d.ViewfileFolder = GetText(image, kFieldViewfileFolder);
  d.Reserved314 = GetByte(image, kFieldReserved314);
  d.Reserved315 = GetByte(image, kFieldReserved315);
  d.GraphicsMode = GetByte(image, kFieldGraphicsMode);
  d.PortChoice = GetByte(image, kFieldPortChoice);
  d.Reserved318 = GetByte(image, kFieldReserved318);
  d.VideoListIndex = GetByte(image, kFieldVideoListIndex);
  for (unsigned i = 0; i < d.Reserved320.size(); ++i) d.Reserved320[i] = image[Field(kFieldReserved320).offset + i];
  d.ScreenWidth = GetWord(image, kFieldScreenWidth);
  d.ScreenHeight = GetWord(image, kFieldScreenHeight);
  for (const FolderField& f : kFolderFields) d.*f.member = GetText(image, f.id);
  d.OwnCall = GetText(image, kFieldOwnCall);
  d.CwAtStart = GetByte(image, kFieldCwAtStart);
  d.CwAtEnd = GetByte(image, kFieldCwAtEnd);
  for (unsigned i = 0; i < d.Reserved540.size(); ++i) d.Reserved540[i] = image[Field(kFieldReserved540).offset + i];
  d.StartMode = GetByte(image, kFieldStartMode);
  d.CwToneHz = GetWord(image, kFieldCwToneHz);
  d.ContestMode = GetByte(image, kFieldContestMode);
  d.SaveBeforeTransmit = GetByte(image, kFieldSaveBeforeTransmit);
  d.RxAutostart = GetByte(image, kFieldRxAutostart);
  return d;
}

}  // namespace station
