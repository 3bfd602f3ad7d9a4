// The last-saved record: newest first, at most ten lines, unchanged for the same picture, only
// in the colour SSTV modes, and read back at the next start.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "station/core/buffers.h"
#include "station/core/modes.h"
#include "station/pictures/lastsaved.h"
#include "tests/station/pictures/pictures_support.h"

namespace {

using testsupport::TempStationFolder;

// Every line gets CR LF, the last one too, as in the record itself. A list holding one empty
// string gives "\r\n", not an empty text, which is why the empty record is written separately
// below.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Both ends are included: Paths(1, 9) gives nine paths, and a start above the end gives none.
std::vector<std::string> Paths(int from, int to) {
  std::vector<std::string> paths;
  for (int i = from; i <= to; ++i) paths.push_back("PICS\\P" + std::to_string(i) + ".BMP");
  return paths;
}

// One program run that sets the mode, the short name and the path, then updates the record
// directly or by way of the exit routine. It returns void because ASSERT_EQ needs that; a failure
// there leaves this helper but not the calling test.
void Update(const TempStationFolder& folder, std::uint16_t mode, const std::string& name, const std::string& path,
            bool at_exit = false) {
  ASSERT_EQ(pictures::RunInMachine(folder, "",
                                   [&] {
                                     station::ModeNumber = mode;
                                     station::LastSavedName = name;
                                     station::CurrentPictureName = path;
                                     if (at_exit) {
                                       station::SaveLastSavedOnExit();
                                     } else {
                                       station::UpdateLastSaved();
                                     }
                                   }),
            0);
}

TEST(UpdateLastSaved, PutsTheNewestFirstAndKeepsAtMostTenLines) {
  struct Case {
    const char* what;
    std::vector<std::string> before;  // empty: no record
    std::uint16_t mode;
    bool at_exit;
    std::string name, path;
    std::vector<std::string> after;  // empty: no record
  };
  // A full record: the short name and nine paths make ten lines.
  std::vector<std::string> full = {"OLDNAME"};
  for (const std::string& p : Paths(1, 9)) full.push_back(p);
  // The new name replaces OLDNAME and the new path goes in second, which leaves room for eight old
  // paths, so P9 drops out.
  std::vector<std::string> full_after = {"-SNAP-10", "PICS\\-SNAP-10.BMP"};
  for (const std::string& p : Paths(1, 8)) full_after.push_back(p);
  std::vector<std::string> three = {"OLDNAME", "PICS\\P1.BMP", "PICS\\P2.BMP"};
  // The first line is the short name of the newest picture and the second its path; older paths
  // follow. Only the path decides whether the picture is new: "OTHER" with P1.BMP changes nothing,
  // not even the name. Modes 27 and 30 write the record, 24 and 1 do not.
  const std::vector<Case> cases = {
      {"created with two lines", {}, 27, false, "K1AB00", "PICS\\K1AB00.BMP", {"K1AB00", "PICS\\K1AB00.BMP"}},
      {"inserted at the top",
       three,
       27,
       false,
       "NEW",
       "PICS\\NEW.BMP",
       {"NEW", "PICS\\NEW.BMP", "PICS\\P1.BMP", "PICS\\P2.BMP"}},
      {"ten lines drop the short name and the oldest path", full, 30, false, "-SNAP-10", "PICS\\-SNAP-10.BMP",
       full_after},
      {"the same path leaves the record alone", three, 27, false, "OTHER", "PICS\\P1.BMP", three},
      {"an empty record counts as different", {""}, 27, false, "A", "PICS\\A.BMP", {"A", "PICS\\A.BMP"}},
      {"FAX modes do nothing", three, 24, false, "NEW", "PICS\\NEW.BMP", three},
      {"FAX modes do nothing at exit either", {}, 1, true, "NEW", "PICS\\NEW.BMP", {}},
      {"no current picture at exit", three, 27, true, "NEW", "", three},
      {"a current picture at exit",
       three,
       27,
       true,
       "NEW",
       "PICS\\NEW.BMP",
       {"NEW", "PICS\\NEW.BMP", "PICS\\P1.BMP", "PICS\\P2.BMP"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempStationFolder folder;
    // No lines at all means that no file is made, while a single empty line stands for a file of
    // zero bytes.
    if (!c.before.empty())
      folder.WriteFile("VELDO.LSF", c.before == std::vector<std::string>{""} ? "" : Lines(c.before));
    Update(folder, c.mode, c.name, c.path, c.at_exit);
    if (c.after.empty()) {
      EXPECT_FALSE(std::filesystem::exists(folder / "VELDO.LSF"));
    } else {
      EXPECT_EQ(folder.ReadFile("VELDO.LSF"), Lines(c.after));
    }
    // VELDO is the temporary name used while the record is rewritten; it must be gone afterwards,
    // whether or not anything was written.
    EXPECT_FALSE(std::filesystem::exists(folder / "VELDO"));
  }
}

// A record that cannot be written leaves the old one as it was and reports it, at once and at
// shutdown, instead of ending the program.
TEST(UpdateLastSaved, ARecordThatCannotBeWrittenStaysAsItWas) {
  namespace fs = std::filesystem;
  const std::vector<std::string> three = {"OLDNAME", "PICS\\P1.BMP", "PICS\\P2.BMP"};
  struct Case {
    const char* what;
    bool at_exit;
    // Sets up the folder so that writing the record must fail.
    std::function<void(const TempStationFolder&)> lock;
  };
  const std::vector<Case> cases = {
      {"a read-only record", false,
       [&](const TempStationFolder& f) {
         f.WriteFile("VELDO.LSF", Lines(three));
         // Only the file loses its write permission, the folder keeps its own. On POSIX systems a
         // rename over the file would still succeed, so the record's own permission has to be
         // respected.
         fs::permissions(f / "VELDO.LSF", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                         fs::perm_options::remove);
       }},
      {"a read-only record at exit", true,
       [&](const TempStationFolder& f) {
         f.WriteFile("VELDO.LSF", Lines(three));
         fs::permissions(f / "VELDO.LSF", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                         fs::perm_options::remove);
       }},
      {"the temporary name taken by a folder", false,
       [&](const TempStationFolder& f) {
         f.WriteFile("VELDO.LSF", Lines(three));
         // A folder of this name cannot be opened as a file, so the new text has nowhere to go and
         // the old record has to stay.
         fs::create_directory(f / "VELDO");
       }},
      {"no record, and its name taken by a folder", true,
       [](const TempStationFolder& f) { fs::create_directory(f / "VELDO.LSF"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempStationFolder folder;
    c.lock(folder);
    // Starts as true, so the false checked below can only come from the call.
    bool written = true;
    ASSERT_EQ(pictures::RunInMachine(folder, "",
                                     [&] {
                                       station::ModeNumber = 27;
                                       station::LastSavedName = "NEW";
                                       station::CurrentPictureName = "PICS\\NEW.BMP";
                                       written =
                                           c.at_exit ? station::SaveLastSavedOnExit() : station::UpdateLastSaved();
                                     }),
              0);
    EXPECT_FALSE(written);
    // In the last case VELDO.LSF is itself a folder, and there is no text to compare.
    if (fs::is_regular_file(folder / "VELDO.LSF")) {
      EXPECT_EQ(folder.ReadFile("VELDO.LSF"), Lines(three));
    }
    // Asks for a regular file and not just for the name, because one case makes VELDO a folder
    // that rightly stays.
    EXPECT_FALSE(fs::is_regular_file(folder / "VELDO"));
  }
}

TEST(LastSavedRecord, SurvivesARestartAndGivesItsLines) {
  TempStationFolder folder;
  // Each call is a separate run, so the three pictures can only add up through the file. It ends
  // with the name -SNAP-05 and the paths 05, 04 and 03.
  Update(folder, 27, "-SNAP-03", "PICS\\-SNAP-03.BMP", true);
  Update(folder, 27, "-SNAP-04", "PICS\\-SNAP-04.BMP", true);
  Update(folder, 27, "-SNAP-05", "PICS\\-SNAP-05.BMP", true);

  std::string name, path;
  std::vector<std::string> lines;
  std::uint8_t image_saved = 0;
  ASSERT_EQ(pictures::RunInMachine(folder, "",
                                   [&] {
                                     // Loading takes the name from the first line and the current
                                     // picture from the second, so the station goes on with the
                                     // picture saved last.
                                     station::LoadLastSaved();
                                     name = station::LastSavedName;
                                     path = station::CurrentPictureName;
                                     image_saved = station::ScreenImageSaved;
                                     for (std::uint8_t n : {0, 1, 3, 9}) lines.push_back(station::ReadLastSavedLine(n));
                                   }),
            0);
  EXPECT_EQ(name, "-SNAP-05");
  EXPECT_EQ(path, "PICS\\-SNAP-05.BMP");
  // This folder has no SCRIMAGE.IMG, so the flag stays 0; the next test adds the file and expects
  // 1.
  EXPECT_EQ(image_saved, 0);
  // Four lines: *[1] is the newest path, a line past the end gives the last one.
  EXPECT_EQ(lines,
            (std::vector<std::string>{"-SNAP-05", "PICS\\-SNAP-05.BMP", "PICS\\-SNAP-03.BMP", "PICS\\-SNAP-03.BMP"}));
}

TEST(LastSavedRecord, LoadCutsLongLinesAndNotesTheScreenImage) {
  TempStationFolder folder;
  // Both texts are longer than their limits: 30 characters against 25 for the name, and 5 + 60 =
  // 65 against 50 for the path, which keeps "PICS\" and 45 letters.
  const std::string long_name(30, 'N');
  const std::string long_path = "PICS\\" + std::string(60, 'P');
  folder.WriteFile("VELDO.LSF", Lines({long_name, long_path, "PICS\\OLD.BMP"}));
  // The content is no real picture; the flag has to be set from the file being there.
  folder.WriteFile("SCRIMAGE.IMG", "image");
  std::string name, path, missing;
  std::uint8_t image_saved = 0;
  ASSERT_EQ(pictures::RunInMachine(folder, "",
                                   [&] {
                                     station::LoadLastSaved();
                                     name = station::LastSavedName;
                                     path = station::CurrentPictureName;
                                     image_saved = station::ScreenImageSaved;
                                   }),
            0);
  EXPECT_EQ(name, long_name.substr(0, 25));
  EXPECT_EQ(path, long_path.substr(0, 50));
  EXPECT_EQ(image_saved, 1);

  // The second half starts without a record: loading must leave the name as it was, and reading a
  // line must give an empty text instead of failing.
  TempStationFolder empty;
  ASSERT_EQ(pictures::RunInMachine(empty, "",
                                   [&] {
                                     // Set before loading, so that a name left alone can be told
                                     // from one that was cleared.
                                     station::LastSavedName = "KEPT";
                                     station::LoadLastSaved();
                                     name = station::LastSavedName;
                                     missing = station::ReadLastSavedLine(1);
                                   }),
            0);
  EXPECT_EQ(name, "KEPT");
  EXPECT_EQ(missing, "");
}

}  // namespace
