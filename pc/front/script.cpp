#include "pc/front/script.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "pc/bios.h"
#include "pc/clock.h"
#include "pc/front.h"
#include "pc/machine.h"

namespace pc {
namespace {

// Splits into lines at newlines and at ';' outside double quotes.
std::vector<std::pair<int, std::string>> SplitCommands(std::string_view text) {
  std::vector<std::pair<int, std::string>> out;
  std::string cur;
  int line = 1;
  int cur_line = 1;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted && c == '\\' && i + 1 < text.size()) {
      cur += c;
      cur += text[++i];
      continue;
    }
    if (c == '"') quoted = !quoted;
    if (c == '\n' || (c == ';' && !quoted)) {
      out.emplace_back(cur_line, cur);
      cur.clear();
      if (c == '\n') ++line;
      cur_line = line;
      quoted = false;
      continue;
    }
    cur += c;
  }
  out.emplace_back(cur_line, cur);
  return out;
}

// The next word, or a double-quoted text with its escapes resolved.
bool NextWord(std::string_view& s, std::string& word, bool& was_quoted, std::string& error) {
  while (!s.empty() && (s[0] == ' ' || s[0] == '\t' || s[0] == '\r')) s.remove_prefix(1);
  word.clear();
  was_quoted = false;
  if (s.empty()) return false;
  if (s[0] != '"') {
    std::size_t n = 0;
    while (n < s.size() && s[n] != ' ' && s[n] != '\t' && s[n] != '\r') ++n;
    word = std::string(s.substr(0, n));
    s.remove_prefix(n);
    return true;
  }
  was_quoted = true;
  std::size_t i = 1;
  for (; i < s.size() && s[i] != '"'; ++i) {
    if (s[i] != '\\' || i + 1 >= s.size()) {
      word += s[i];
      continue;
    }
    const char e = s[++i];
    switch (e) {
      case 'r': word += '\r'; break;
      case 'b': word += '\b'; break;
      case 'n': word += '\n'; break;
      case 't': word += '\t'; break;
      case 'e': word += '\x1b'; break;
      case 'x': {
        if (i + 2 >= s.size()) {
          error = "bad \\x escape";
          return false;
        }
        const std::string hex(s.substr(i + 1, 2));
        char* end = nullptr;
        const long v = std::strtol(hex.c_str(), &end, 16);
        if (end != hex.c_str() + 2) {
          error = "bad \\x escape";
          return false;
        }
        word += static_cast<char>(v);
        i += 2;
        break;
      }
      default: word += e; break;
    }
  }
  if (i >= s.size()) {
    error = "missing closing quote";
    return false;
  }
  s.remove_prefix(i + 1);
  return true;
}

bool Seconds(const std::string& word, double& value) {
  char* end = nullptr;
  value = std::strtod(word.c_str(), &end);
  return !word.empty() && end == word.c_str() + word.size() && value >= 0;
}

}  // namespace

bool ParseKeyScript(std::string_view text, std::vector<ScriptCommand>& commands, std::string& error) {
  commands.clear();
  ScriptCommand pending;  // timing collected for the next command
  for (const auto& [line_no, line] : SplitCommands(text)) {
    std::string_view rest(line);
    auto fail = [&, ln = line_no](const std::string& what) {
      error = "key script line " + std::to_string(ln) + ": " + what;
      return false;
    };
    std::string word, why;
    bool quoted = false;
    while (true) {
      if (!NextWord(rest, word, quoted, why)) {
        if (!why.empty()) return fail(why);
        break;
      }
      if (!quoted && word[0] == '#') break;
      if (word == "wait" || word == "at") {
        std::string number;
        double s = 0;
        if (!NextWord(rest, number, quoted, why) || !Seconds(number, s)) return fail("'" + word + "' needs seconds");
        pending.timed = true;
        if (word == "at") {
          pending.absolute = true;
          pending.absolute_seconds = s;
          pending.relative_seconds = 0;
        } else {
          pending.relative_seconds += s;
        }
        continue;
      }
      ScriptCommand c = pending;
      c.line = line_no;
      std::string arg;
      if (word == "key") {
        if (!NextWord(rest, arg, quoted, why)) return fail("'key' needs a key name");
        auto k = KeyByName(arg);
        if (!k) return fail("unknown key '" + arg + "'");
        c.kind = ScriptCommand::Kind::kKeys;
        c.keys.push_back(*k);
      } else if (word == "type") {
        if (!NextWord(rest, arg, quoted, why)) return fail(why.empty() ? "'type' needs a text" : why);
        if (arg.empty()) return fail("'type' needs a text");
        c.kind = ScriptCommand::Kind::kKeys;
        for (char ch : arg) c.keys.push_back(KeyForCharacter(static_cast<std::uint8_t>(ch)));
      } else if (word == "snap" || word == "text") {
        if (!NextWord(rest, arg, quoted, why) || arg.empty()) return fail("'" + word + "' needs a file name");
        c.kind = word == "snap" ? ScriptCommand::Kind::kSnap : ScriptCommand::Kind::kText;
        c.file = arg;
      } else if (word == "end") {
        c.kind = ScriptCommand::Kind::kEnd;
      } else {
        return fail("unknown command '" + word + "'");
      }
      if (NextWord(rest, arg, quoted, why)) return fail("unexpected '" + arg + "'");
      commands.push_back(std::move(c));
      pending = ScriptCommand{};
      break;
    }
  }
  if (pending.timed) commands.push_back(pending);  // a final wait: a pause before nothing
  return true;
}

namespace {

// Runs the commands: timed ones as an event source, untimed ones from the keyboard polls.
class KeyScript : public EventSource {
 public:
  std::vector<ScriptCommand> commands;
  std::size_t index = 0;
  std::size_t key_index = 0;  // next key of the current command
  Time base = 0;              // when the previous command was carried out

  Time NextEvent() const override {
    if (index >= commands.size() || key_index > 0) return kNever;
    const ScriptCommand& c = commands[index];
    if (!c.timed) return kNever;
    const Time from = c.absolute ? FromSeconds(c.absolute_seconds) : base;
    return from + FromSeconds(c.relative_seconds);
  }

  void Fire(Time now) override { Step(now); }

  void Poll() {
    if (index >= commands.size() || KeyWaiting()) return;
    const std::size_t before = index;
    while (index < commands.size() && (key_index > 0 || !commands[index].timed)) {
      if (Step(Now())) break;
    }
    if (index != before) EventsChanged();
  }

 private:
  // Carries out the current command (or its next key); true when a key was given.
  bool Step(Time now) {
    ScriptCommand& c = commands[index];
    bool gave_key = false;
    switch (c.kind) {
      case ScriptCommand::Kind::kKeys:
        PushKey(c.keys[key_index].character, c.keys[key_index].scan);
        gave_key = true;
        if (++key_index < c.keys.size()) {
          base = now;
          return true;
        }
        key_index = 0;
        break;
      case ScriptCommand::Kind::kSnap: WriteSnapshot(c.file); break;
      case ScriptCommand::Kind::kText: WriteTextDump(c.file); break;
      case ScriptCommand::Kind::kEnd: ++index; StopMachine("the key script switched the machine off", kExitPowerOff);
      case ScriptCommand::Kind::kNothing: break;
    }
    ++index;
    base = now;
    return gave_key;
  }
};

KeyScript g_script;

void PollHook() { g_script.Poll(); }

}  // namespace

bool KeyScriptDone() { return g_script.index >= g_script.commands.size(); }

void StartKeyScript(const Options& options) {
  g_script = KeyScript{};
  std::string text;
  if (options.Has("script")) {
    std::ifstream in(LauncherPath(options.Get("script")), std::ios::binary);
    if (!in) StopMachine("cannot read the key script " + options.Get("script"), kExitLaunchError);
    std::stringstream ss;
    ss << in.rdbuf();
    text = ss.str();
  }
  if (options.Has("keys")) {
    if (!text.empty()) text += '\n';
    text += options.Get("keys");
  }
  if (text.empty()) return;
  std::string error;
  if (!ParseKeyScript(text, g_script.commands, error)) StopMachine(error, kExitLaunchError);
  g_script.base = Now();
  SetKeyboardPollHook(PollHook);
  AddEventSource(&g_script);
}

}  // namespace pc
