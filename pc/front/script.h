// The key script of the front ends and the outputs taken from the monitor.
//
// A script is a list of commands, one per line or separated by ';' (outside double quotes);
// blank lines and lines starting with '#' are ignored:
//   wait S         the next command comes S virtual seconds after the previous one
//   at S           the next command comes at virtual time S (seconds since power-on)
//   key NAME       one key (names as in pc/keys.h; a quoted name such as ";" also works)
//   type "TEXT"    each character as a key; escapes \r (Enter) \b \n \t \e (Esc) \\ \" \xHH
//   snap FILE      a PNG snapshot of the monitor
//   text FILE      the text screen as 25 lines of code page 865 text
//   end            switches the machine off (exit code kExitPowerOff, 252)
// "wait" and "at" may also stand in front of a command on the same line ("wait 2 key F7").
// A command without "wait" or "at" is carried out at the first keyboard poll or read of the
// program that finds the keyboard buffer empty after the previous command, so a script types
// exactly as fast as the program reads. A timed command happens at its time whatever the
// program does (a timed key is type-ahead); the further characters of a timed "type" follow
// untimed. File names are relative to the launcher's working directory; "-" as the text file
// writes to standard output.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "pc/keys.h"

namespace pc {

struct ScriptCommand {
  enum class Kind { kNothing, kKeys, kSnap, kText, kEnd };
  Kind kind = Kind::kNothing;
  bool absolute = false;  // "at": relative_seconds count from this time instead
  double absolute_seconds = 0;
  double relative_seconds = 0;
  bool timed = false;
  std::vector<KeyCode> keys;  // kKeys
  std::string file;           // kSnap, kText
  int line = 0;
};

// Parses a script; on an error returns false with a message naming the line.
bool ParseKeyScript(std::string_view text, std::vector<ScriptCommand>& commands, std::string& error);

// Outputs shared by the script and the exit options. Relative names are relative to the
// launcher's working directory. False (with a message on standard error) when writing failed.
std::filesystem::path LauncherPath(const std::string& name);
bool WriteSnapshot(const std::string& file);
bool WriteTextDump(const std::string& file);
// The text screen as 25 lines, trailing blanks dropped, each ended by LF.
std::string TextScreenDump();

}  // namespace pc
