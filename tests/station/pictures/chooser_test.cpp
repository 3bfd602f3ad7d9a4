// The file chooser: which names it lists and in what order, its keys and answers, the pages and
// the cursor it keeps, the replay list, and the erase and rename dialogs with view files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pc/runtime.h"
#include "station/core/buffers.h"
#include "station/core/lastkey.h"
#include "station/core/modes.h"
#include "station/core/settings.h"
#include "station/pictures/chooser.h"
#include "station/pictures/lastsaved.h"
#include "tests/station/pictures/pictures_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempStationFolder;

// Pads the number with zeros to three digits, so that name order equals number order: 7 gives
// "C007", which sorts before "C010". The number must lie in 0..999; with four digits the count 3 -
// 4 would wrap round and the string constructor would throw.
std::string Name3(const char* stem, int i) {
  std::string digits = std::to_string(i);
  return stem + std::string(3 - digits.size(), '0') + digits;
}

// The cell of entry k (1..96) of a page in a text dump's rows.
std::string Cell(const std::vector<std::string>& rows, int k) {
  // Entries run down columns of 24 rows, each column 15 characters wide. Entry 54 is at row 53 %
  // 24 = 5 and column 15 * (53 / 24) = 30; entry 96 is at row 23, column 45.
  const std::string& row = rows[(k - 1) % 24];
  const std::size_t column = 15 * ((k - 1) / 24);
  // A dumped row may end before this column, where substr would throw, so a short row counts as an
  // empty cell. Eight characters are exactly one name such as "C000.STX".
  return column < row.size() ? row.substr(column, 8) : "";
}

std::vector<std::string> DumpRows(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> rows;
  std::string line;
  while (std::getline(in, line)) rows.push_back(line);
  // Padding to 25 rows lets the tests index any screen row. A dump that was not written gives 25
  // empty rows, so the comparisons fail instead of reading past the end.
  rows.resize(25);
  return rows;
}

// Every file below the station folder's PICS, TEXT and VIEW, as "FOLDER/NAME".
std::vector<std::string> Files(const TempStationFolder& folder) {
  std::vector<std::string> files;
  for (const char* sub : {"PICS", "TEXT", "VIEW"}) {
    // The expected lists are compared in order, so they must name PICS first, then TEXT, then
    // VIEW, with the names of each folder as FolderNames returns them.
    for (const std::string& name : pictures::FolderNames(folder / sub)) files.push_back(std::string(sub) + "/" + name);
  }
  return files;
}

// Called on a new station folder before files are put in it; create_directory leaves a folder that
// already exists as it is.
void MakeFolders(const TempStationFolder& folder) {
  for (const char* sub : {"PICS", "TEXT", "VIEW"}) fs::create_directory(folder / sub);
}

TEST(FileChooser, ListsSortedNamesAndAnswersItsKeys) {
  // One run of the chooser: the keys to play and the list to open, then the answer, the last key
  // and the first two transmit lines it must leave behind.
  struct Case {
    std::string script;
    std::uint8_t context;
    const char* mask;
    std::string chosen;
    // 3 means the user left without choosing, and the abort flag must then be 1; the other rows
    // all expect 1.
    std::uint8_t result;
    // The expected LastKey pair, which a caller can use to tell the answers apart: Esc is reported
    // as 'Q' with code 0, Enter as character 0 with code 67, F10 as character 0 with code 68. F9
    // also leaves 68, and only the empty name separates it from F10.
    std::uint8_t key_character, key_code;
    std::string tx1, tx2;
  };
  // The second transmit line once "/" has been pressed; it ends in the OwnCall set below. The line
  // stays even when the replay list is then left with Esc.
  const std::string replay_by = "1;255;5;170;230; REPLAY BY DL1ABC";
  // The cursor starts on the first name, so one Down reaches AB.BMP, and three Downs also end
  // there because only two names are listed. Right then moves to an empty cell, and Enter on it
  // answers with ten blanks and result 1. "*" takes the current picture without a list choice.
  // Context 255 has an empty script: it must return 'V' without any key.
  const std::vector<Case> cases = {
      {"key Esc", 0, "*.*", "", 3, 'Q', 0, "", ""},
      {"key q", 0, "*.*", "", 3, 'q', 0, "", ""},
      {"key Down; key Enter", 0, "*.*", "AB.BMP", 1, 0, 67, "", ""},
      {"key Down; key Down; key Down; key Right; key Enter", 0, "*.*", "          ", 1, 0, 67, "", ""},
      {"key Down; key Down; key Down; key Enter", 0, "*.*", "AB.BMP", 1, 0, 67, "", ""},
      {"key l", 0, "*.*", "-SNAP-07.BMP", 1, 'l', 0, "", ""},
      {"type \"*\"", 0, "*.*", "*", 1, 0, 0, "#0;0;0;PICS\\CUR.BMP", ""},
      {"key Down; key Alt-V", 0, "*.*", "AB.BMP", 1, 'V', 47, "", ""},
      {"key Alt-G", 0, "*.*", "-SNAP-07.BMP", 1, 'G', 34, "", ""},
      {"type \"/\"; key Down; key Esc", 0, "*.*", "", 3, 'Q', 0, "#0;0;0;PICS\\AB.BMP", replay_by},
      {"type \"/\"; key Enter", 0, "*.*", "#", 1, 0, 67, "#0;0;0;PICS\\-SNAP-07.BMP", replay_by},
      {"type \"/\"; key Alt-V; key Esc", 0, "*.*", "", 3, 'Q', 0, "#0;0;0;PICS\\-SNAP-07.BMP", replay_by},
      {"key F10", 1, "*.STX", "QSO.STX", 1, 0, 68, "#0;0;0;PICS\\AB.BMP", "1;2;3;HELLO"},
      {"key F9", 1, "*.STX", "", 1, 0, 68, "", ""},
      {"", 255, "*.*", "", 1, 'V', 0, "", ""},
  };
  // One folder serves all the cases, because none of their scripts erases or renames a file.
  TempStationFolder folder;
  MakeFolders(folder);
  // Only two of these five may be listed. A.BMP has a base of one letter, !X.BMP starts with a
  // character below "-" (33 against 45), and README has no extension.
  for (const char* name : {"AB.BMP", "A.BMP", "!X.BMP", "README", "-SNAP-07.BMP"})
    folder.WriteFile(std::string("PICS/") + name, "x");
  // F10 on this file must put its two lines, without their line ends, into TxText[1] and
  // TxText[2].
  folder.WriteFile("TEXT/QSO.STX", "#0;0;0;PICS\\AB.BMP\r\n1;2;3;HELLO\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script + " in context " + std::to_string(c.context));
    // The results are copied out of the station globals inside the run, so the checks do not
    // depend on what those globals hold once RunInMachine has returned.
    std::string chosen, tx1, tx2, mask;
    std::uint8_t result = 0, abort = 0, context = 0;
    station::KeyRecord key;
    std::vector<std::string> list, rows;
    ASSERT_EQ(pictures::RunInMachine(folder, c.script,
                                     [&] {
                                       pictures::SetFolders();
                                       station::Settings.OwnCall = "DL1ABC";
                                       station::CurrentPictureName = "PICS\\CUR.BMP";
                                       station::ListContext = c.context;
                                       station::FileMask = c.mask;
                                       station::FileChooser("", "");
                                       chosen = station::ChosenFileName;
                                       result = station::ChooserResult;
                                       abort = station::AbortFlag;
                                       key = station::LastKey;
                                       tx1 = station::TxText[1];
                                       tx2 = station::TxText[2];
                                       context = station::ListContext;
                                       mask = station::FileMask;
                                       list.assign(station::FileNameList, station::FileNameList + 4);
                                       rows = pictures::ScreenRows();
                                     }),
              0);
    EXPECT_EQ(chosen, c.chosen);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(abort, c.result == 3 ? 1 : 0);
    EXPECT_EQ(key.character, c.key_character);
    EXPECT_EQ(key.code, c.key_code);
    // The F9 case follows the F10 case and expects both lines empty, so it also shows that no text
    // is carried over from the run before.
    EXPECT_EQ(tx1, c.tx1);
    EXPECT_EQ(tx2, c.tx2);
    // The chooser must hand back the context and mask it was given, also after "/" has switched to
    // the replay list.
    EXPECT_EQ(context, c.context);
    EXPECT_EQ(mask, c.mask);
    // Contexts 1 and 255 do not list PICS. In FileNameList the entries start at index 1, and slots
    // without a name hold ten blanks.
    if (c.context == 0) {
      // Only names from "-" up with a base of two characters or more; the hyphen sorts first.
      EXPECT_EQ(list, (std::vector<std::string>{"          ", "-SNAP-07.BMP", "AB.BMP", "          "}));
      EXPECT_EQ(rows[0].substr(0, 12), "-SNAP-07.BMP");
      EXPECT_EQ(rows[1].substr(0, 6), "AB.BMP");
    }
  }
}

TEST(FileChooser, PagesOfNinetySixWithTheirHelpTexts) {
  TempStationFolder folder;
  MakeFolders(folder);
  // 150 names fill one page of 96 and leave 54 for the second.
  for (int i = 0; i < 150; ++i) folder.WriteFile("TEXT/" + Name3("C", i) + ".STX", "x");
  const fs::path p0 = folder / "p0.txt", p1 = folder / "p1.txt", p2 = folder / "p2.txt", p3 = folder / "p3.txt";
  // Each "text" step writes the screen to a file at that point of the script, so one run gives
  // four dumps: first page, second page, after one PgDn too many, and after PgUp.
  const std::string script = "text " + p0.string() + "; key PgDn; text " + p1.string() + "; key PgDn; text " +
                             p2.string() + "; key PgUp; text " + p3.string() + "; key Esc";
  // 99 is a value the chooser would not leave, so the 0 checked below must have come from it.
  std::uint16_t page = 99;
  ASSERT_EQ(pictures::RunInMachine(folder, script,
                                   [&] {
                                     pictures::SetFolders();
                                     station::ListContext = 1;
                                     station::FileMask = "*.STX";
                                     station::FileChooser("", "");
                                     page = station::ChooserPage;
                                   }),
            0);
  const auto r0 = DumpRows(p0), r1 = DumpRows(p1), r2 = DumpRows(p2), r3 = DumpRows(p3);
  EXPECT_EQ(Cell(r0, 1), "C000.STX");
  EXPECT_EQ(Cell(r0, 96), "C095.STX");
  // Four columns of 15 characters take up the first 60, so the help texts start at column 60.
  EXPECT_EQ(r0[22].substr(60), " PgDn: Page down");
  EXPECT_LE(r0[23].size(), 60u) << "no PgUp help on the first page";
  EXPECT_EQ(Cell(r1, 1), "C096.STX");
  // The second page starts at number 96, so its entry 54 is number 96 + 53 = 149, the last file.
  // Entry 55 must be blank, with nothing left over from the first page.
  EXPECT_EQ(Cell(r1, 54), "C149.STX");
  EXPECT_EQ(Cell(r1, 55), "");
  EXPECT_EQ(r1[22].substr(60), " PgDn: Page down");
  EXPECT_EQ(r1[23].substr(60), " PgUp: Page up");
  // Whole screens are compared, so a moved cursor text or a lost name would show as well as a
  // wrong page.
  EXPECT_EQ(r2, r1) << "a second PgDn does nothing";
  EXPECT_EQ(r3, r0);
  EXPECT_EQ(page, 0);
  // Composition help texts in a FAX mode.
  EXPECT_EQ(r0[16].substr(60), "   F9: New file");
  EXPECT_EQ(r0[20].substr(60), "Alt R: Rename");
}

TEST(FileChooser, ReopensOnTheRememberedPageAndCursorAndAutoSelectsIt) {
  TempStationFolder folder;
  MakeFolders(folder);
  for (int i = 0; i < 150; ++i) folder.WriteFile("TEXT/" + Name3("C", i) + ".STX", "x");
  std::string script = "key PgDn";
  // 29 Downs from entry 1 reach entry 30, passing from the foot of the first column to the top of
  // the second after entry 24.
  for (int i = 0; i < 29; ++i) script += "; key Down";
  // One Enter for each of the first two calls; the second call gets no movement keys and so must
  // open on the remembered cell.
  script += "; key Enter; key Enter";
  std::vector<std::string> chosen;
  station::ChooserCursorRecord cursor;
  std::uint16_t page = 0;
  ASSERT_EQ(pictures::RunInMachine(folder, script,
                                   [&] {
                                     pictures::SetFolders();
                                     station::ListContext = 1;
                                     station::FileMask = "*.STX";
                                     station::FileChooser("", "");
                                     chosen.push_back(station::ChosenFileName);
                                     station::FileChooser("", "");
                                     chosen.push_back(station::ChosenFileName);
                                     // The script has no key left for the third call, so its
                                     // answer has to come from the remembered page and cursor
                                     // alone.
                                     station::ChooserAutoSelect = 1;
                                     station::FileChooser("", "");
                                     chosen.push_back(station::ChosenFileName);
                                     station::ChooserAutoSelect = 0;
                                     cursor = station::ChooserCursor;
                                     page = station::ChooserPage;
                                   }),
            0);
  // Page offset 96 plus entry 30 is the 126th name, which is C125 because the numbers start at 0.
  EXPECT_EQ(chosen, (std::vector<std::string>{"C125.STX", "C125.STX", "C125.STX"}));
  EXPECT_EQ(page, 96);
  EXPECT_EQ(cursor.index, 30);
  // Screen positions count from 1: entry 30 is in the second column, 15 + 1 = 16, and in row 30 -
  // 24 = 6.
  EXPECT_EQ(cursor.column, 16);
  EXPECT_EQ(cursor.row, 6);
}

TEST(FileChooser, AnEraseThatLeavesOnePageOpensTheFirst) {
  TempStationFolder folder;
  MakeFolders(folder);
  // With 97 files the second page holds C096 alone, so erasing it leaves that page without
  // entries.
  for (int i = 0; i < 97; ++i) folder.WriteFile("TEXT/" + Name3("C", i) + ".STX", "x");
  const fs::path after = folder / "after.txt";
  std::uint16_t page = 99;
  ASSERT_EQ(pictures::RunInMachine(folder, "key Alt-D; type \"y\"; text " + after.string() + "; key Esc",
                                   [&] {
                                     pictures::SetFolders();
                                     // Opens the chooser directly on the second page, where the
                                     // cursor can only be on C096.
                                     station::ChooserPage = 96;
                                     station::ListContext = 1;
                                     station::FileMask = "*.STX";
                                     station::FileChooser("", "");
                                     page = station::ChooserPage;
                                   }),
            0);
  EXPECT_FALSE(fs::exists(folder / "TEXT/C096.STX"));
  // Exactly one file may go; a count of 96 shows that the single "y" erased nothing else.
  EXPECT_EQ(pictures::FolderNames(folder / "TEXT").size(), 96u);
  EXPECT_EQ(page, 0);
  EXPECT_EQ(Cell(DumpRows(after), 1), "C000.STX");
}

TEST(FormatListEntry, UnderscoreNamesAreRearrangedAndPaddedToFifteen) {
  // In the first case a blank goes in before the underscore and the dot and the last letter drop
  // out: 12 characters become 11, and four blanks bring them to 15. Short texts stop at 12 blanks,
  // so "AB" ends at column 14 and the empty text at 12.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ABCDEF_1.BMP", "ABCDEF _1BM    |"},
      {"-SNAP-07.BMP", "-SNAP-07.BMP   |"},
      {"AB", "AB            |"},  // at most 12 blanks
      {"", "            |"},
  };
  TempStationFolder folder;
  for (const auto& [text, shown] : cases) {
    std::string row;
    ASSERT_EQ(pictures::RunInMachine(folder, "",
                                     [&] {
                                       pc::ClrScr();
                                       station::FormatListEntry(text);
                                       // The bar marks where the entry's padding ends, since
                                       // blanks at the end of a row could not be told from an
                                       // empty screen.
                                       pc::Write("|");
                                       row = pictures::ScreenRows()[0];
                                     }),
              0);
    EXPECT_EQ(row, shown) << text;
  }
}

TEST(EraseFileDialog, AsksForTheFileItsViewFileAndThePicturesItNames) {
  struct Case {
    const char* what;
    std::string name;
    std::string script;
    std::vector<std::string> remaining;
  };
  // Answers are used up in order: the file, its view file, then each picture named in it. "Dndj"
  // erases QSO.STX, keeps the view file, leaves P1.BMP and erases P2.BMP; both "y" and "j" mean
  // yes.
  const std::vector<Case> cases = {
      {"yes to all but the second picture", "QSO.STX", "type \"yyyn\"", {"PICS/P2.BMP"}},
      {"Enter keeps everything",
       "QSO.STX",
       "key Enter",
       {"PICS/P1.BMP", "PICS/P2.BMP", "TEXT/QSO.STX", "VIEW/QSO.ST!"}},
      {"D erases the file, ends a picture's question without erasing",
       "QSO.STX",
       "type \"Dndj\"",
       {"PICS/P1.BMP", "VIEW/QSO.ST!"}},
      {"a picture's view file", "P1.BMP", "type \"jy\"", {"PICS/P2.BMP", "TEXT/QSO.STX"}},
      {"a cell without a file", "          ", "", {"PICS/P1.BMP", "PICS/P2.BMP", "TEXT/QSO.STX", "VIEW/QSO.ST!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempStationFolder folder;
    MakeFolders(folder);
    // The two picture lines each bring a question, but the "*[1]" line names no file of its own,
    // so four answers are enough.
    folder.WriteFile("TEXT/QSO.STX", "#0;0;0;PICS\\P1.BMP\r\n#10;20;1;PICS\\P2.BMP\r\n#0;0;0;*[1]\r\nHELLO\r\n");
    // A view file has the name of its file with the last letter replaced by "!": QSO.STX has
    // QSO.ST!, P1.BMP has P1.BM!.
    folder.WriteFile("VIEW/QSO.ST!", "view");
    folder.WriteFile("PICS/P1.BMP", "p1");
    folder.WriteFile("PICS/P2.BMP", "p2");
    if (c.name == "P1.BMP") fs::rename(folder / "VIEW/QSO.ST!", folder / "VIEW/P1.BM!");
    std::uint8_t key_character = 1;
    ASSERT_EQ(pictures::RunInMachine(folder, c.script,
                                     [&] {
                                       pictures::SetFolders();
                                       // The context decides the folder in which the dialog looks
                                       // for the name: 0 for PICS, 1 for TEXT.
                                       station::ListContext = c.name == "P1.BMP" ? 0 : 1;
                                       station::EraseFileDialog(c.name);
                                       key_character = station::LastKey.character;
                                     }),
              0);
    std::vector<std::string> remaining = Files(folder);
    EXPECT_EQ(remaining, c.remaining);
    // The dialog must clear the last key so that its answer is not taken for a chooser key.
    // Without a file no question is asked, so that case is not checked.
    if (!c.script.empty()) {
      EXPECT_EQ(key_character, 0);
    }
  }
}

TEST(RenameFileDialog, RenamesTheFileAndItsViewFileOrSaysWhyNot) {
  struct Case {
    const char* what;
    std::string script;
    std::vector<std::string> files;
  };
  const std::vector<std::string> untouched = {"TEXT/ABC.STX", "TEXT/QSO.STX", "VIEW/QSO.ST!"};
  // Only the base is typed: "new" becomes NEW.STX, and the view file follows as NEW.ST!. The last
  // two scripts end with an extra "x", which answers the refusal message. The doubled backslashes
  // pass through both C++ and the script, so the dialog receives ..\..\X.
  const std::vector<Case> cases = {
      {"new name upper-cased", "type \"y\"; type \"new\\r\"", {"TEXT/ABC.STX", "TEXT/NEW.STX", "VIEW/NEW.ST!"}},
      {"no", "key Enter", untouched},
      {"unchanged answer", "type \"j\"; key Enter", untouched},
      {"an existing name is refused", "type \"y\"; type \"abc\\r\"; type \"x\"", untouched},
      {"a name leaving the folder is refused", "type \"y\"; type \"..\\\\..\\\\X\\r\"; type \"x\"", untouched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempStationFolder folder;
    MakeFolders(folder);
    folder.WriteFile("TEXT/QSO.STX", "qso");
    folder.WriteFile("TEXT/ABC.STX", "abc");
    folder.WriteFile("VIEW/QSO.ST!", "view");
    ASSERT_EQ(pictures::RunInMachine(folder, c.script,
                                     [&] {
                                       pictures::SetFolders();
                                       station::ListContext = 1;
                                       station::RenameFileDialog("QSO.STX");
                                     }),
              0);
    EXPECT_EQ(Files(folder), c.files);
    // The two text files differ in content, so a rename that wrote over ABC.STX would show here.
    EXPECT_EQ(folder.ReadFile("TEXT/ABC.STX"), "abc");
  }
}

}  // namespace
