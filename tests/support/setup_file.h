// Setup files for tests, built field by field from the setup file layout: start from what a new
// setup writes, change the fields a test is about, lay raw bytes over the image, cut or extend
// the file, and write it into a station folder.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "common/setupfile/setupdata.h"
#include "tests/support/station_folder.h"

namespace testsupport {

struct SetupFile {
  station::SetupData data = station::NewSetupData();
  // Raw bytes by file offset, laid over the encoded fields (zero bytes inside texts, values in
  // reserved bytes or the padding).
  std::map<unsigned, std::uint8_t> patches;
  // The file's length: shorter cuts the image, longer appends zero bytes.
  std::size_t length = station::kSetupFileSize;

  // Inline so that the encoder comes from the station edition that the test links.
  std::string Bytes() const {
    const station::SetupImage image = station::EncodeSetupData(data);
    std::string bytes(image.begin(), image.end());
    for (const auto& [offset, value] : patches) {
      if (offset >= bytes.size()) bytes.resize(offset + 1, '\0');
      bytes[offset] = static_cast<char>(value);
    }
    bytes.resize(length, '\0');
    return bytes;
  }

  // Lays text over a field from its first byte, as raw bytes (zero bytes included).
  void PatchField(station::SetupFieldId field, const std::string& raw) {
    for (std::size_t i = 0; i < raw.size(); ++i) {
      patches[station::kSetupLayout[field].offset + i] = static_cast<std::uint8_t>(raw[i]);
    }
  }

  void WriteTo(const TempStationFolder& folder, const std::string& name = station::kSetupFileName30) const {
    WriteSetupBytes(folder, name, Bytes());
  }

  static void WriteSetupBytes(const TempStationFolder& folder, const std::string& name, const std::string& bytes);
};

}  // namespace testsupport
