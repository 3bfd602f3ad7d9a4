#include "common/setupfile/setupdata.h"

#include <cstddef>
#include <iterator>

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

// Which member holds which field. ClockMhz (a signed word), the timing table, the reserved byte
// runs and the padding are coded apart; every other field stands in one of these tables.
template <class T>
struct Binding {
  SetupFieldId id;
  T SetupData::*member;
};
constexpr Binding<std::uint16_t> kWordFields[] = {
    {kFieldReserved2, &SetupData::Reserved2},       {kFieldAdResolution, &SetupData::AdResolution},
    {kFieldPortAddress, &SetupData::PortAddress},   {kFieldScreenWidth, &SetupData::ScreenWidth},
    {kFieldScreenHeight, &SetupData::ScreenHeight}, {kFieldCwToneHz, &SetupData::CwToneHz},
};
constexpr Binding<std::uint8_t> kByteFields[] = {
    {kFieldReserved314, &SetupData::Reserved314},
    {kFieldReserved315, &SetupData::Reserved315},
    {kFieldGraphicsMode, &SetupData::GraphicsMode},
    {kFieldPortChoice, &SetupData::PortChoice},
    {kFieldReserved318, &SetupData::Reserved318},
    {kFieldVideoListIndex, &SetupData::VideoListIndex},
    {kFieldCwAtStart, &SetupData::CwAtStart},
    {kFieldCwAtEnd, &SetupData::CwAtEnd},
    {kFieldStartMode, &SetupData::StartMode},
    {kFieldContestMode, &SetupData::ContestMode},
    {kFieldSaveBeforeTransmit, &SetupData::SaveBeforeTransmit},
    {kFieldRxAutostart, &SetupData::RxAutostart},
};
constexpr Binding<std::string> kTextFields[] = {
    {kFieldDriverName, &SetupData::DriverName},
    {kFieldViewfileFolder, &SetupData::ViewfileFolder},
    {kFieldOwnCall, &SetupData::OwnCall},
};
// The 8 folder fields in file order.
constexpr Binding<std::string> kFolderFields[8] = {
    {kFieldFaxBwTextFolder, &SetupData::FaxBwTextFolder},
    {kFieldFaxColorTextFolder, &SetupData::FaxColorTextFolder},
    {kFieldSstvBwTextFolder, &SetupData::SstvBwTextFolder},
    {kFieldSstvColorTextFolder, &SetupData::SstvColorTextFolder},
    {kFieldFaxBwPictureFolder, &SetupData::FaxBwPictureFolder},
    {kFieldFaxColorPictureFolder, &SetupData::FaxColorPictureFolder},
    {kFieldSstvBwPictureFolder, &SetupData::SstvBwPictureFolder},
    {kFieldSstvColorPictureFolder, &SetupData::SstvColorPictureFolder},
};

template <class T, std::size_t N>
constexpr bool AllOfKind(const Binding<T> (&fields)[N], SetupFieldKind kind) {
  for (const Binding<T>& f : fields) {
    if (kSetupLayout[f.id].kind != kind) return false;
  }
  return true;
}
static_assert(AllOfKind(kWordFields, SetupFieldKind::kWord) && AllOfKind(kByteFields, SetupFieldKind::kByte) &&
              AllOfKind(kTextFields, SetupFieldKind::kText) && AllOfKind(kFolderFields, SetupFieldKind::kText));
static_assert(std::size(kWordFields) + std::size(kByteFields) + std::size(kTextFields) + std::size(kFolderFields) + 5 ==
                  kSetupFieldCount,
              "every field but the five coded apart has a binding");

template <std::size_t N>
void PutBytes(SetupImage& image, SetupFieldId id, const std::array<std::uint8_t, N>& bytes) {
  for (std::size_t i = 0; i < N; ++i) image[Field(id).offset + i] = bytes[i];
}

template <std::size_t N>
void GetBytes(const SetupImage& image, SetupFieldId id, std::array<std::uint8_t, N>& bytes) {
  for (std::size_t i = 0; i < N; ++i) bytes[i] = image[Field(id).offset + i];
}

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
  for (int c = 1; c <= kModeTimingColumns; ++c) {
    for (int r = 1; r <= kModeTimingRows; ++r) {
      const auto v = static_cast<std::uint16_t>(d.ModeTimingTable[r][c]);
      image[ModeTimingOffset(c, r)] = static_cast<std::uint8_t>(v >> 8);
      image[ModeTimingOffset(c, r) + 1] = static_cast<std::uint8_t>(v & 0xFF);
    }
  }
  PutBytes(image, kFieldReserved320, d.Reserved320);
  PutBytes(image, kFieldReserved540, d.Reserved540);
  for (const auto& f : kWordFields) PutWord(image, f.id, d.*f.member);
  for (const auto& f : kByteFields) PutByte(image, f.id, d.*f.member);
  for (const auto& f : kTextFields) PutText(image, f.id, d.*f.member);
  for (const auto& f : kFolderFields) PutText(image, f.id, d.*f.member);
  return image;
}

SetupData DecodeSetupData(const SetupImage& image) {
  SetupData d;
  d.ClockMhz = static_cast<std::int16_t>(GetWord(image, kFieldClockMhz));
  for (int c = 1; c <= kModeTimingColumns; ++c) {
    for (int r = 1; r <= kModeTimingRows; ++r) {
      d.ModeTimingTable[r][c] = static_cast<std::int16_t>(GetWord(image, ModeTimingOffset(c, r)));
    }
  }
  GetBytes(image, kFieldReserved320, d.Reserved320);
  GetBytes(image, kFieldReserved540, d.Reserved540);
  for (const auto& f : kWordFields) d.*f.member = GetWord(image, f.id);
  for (const auto& f : kByteFields) d.*f.member = GetByte(image, f.id);
  for (const auto& f : kTextFields) d.*f.member = GetText(image, f.id);
  for (const auto& f : kFolderFields) d.*f.member = GetText(image, f.id);
  return d;
}

}  // namespace station
