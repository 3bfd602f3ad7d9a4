// Front ends: headless (key script, snapshots, text dumps) and window (SDL2).
#pragma once

#include "pc/machine.h"

namespace pc {

void StartHeadlessFrontEnd(const Options& options);
void StopHeadlessFrontEnd(int exit_code);

// Opens the window; false when no display can be opened (the headless front end is used then).
bool StartWindowFrontEnd(const Options& options);
void StopWindowFrontEnd(int exit_code);

// The key script runs in either front end: option --script FILE or --keys TEXT.
void StartKeyScript(const Options& options);
// No key can come from the script any more: there is none, or its last command was carried out.
bool KeyScriptDone();

// Exit-time outputs common to both: --snap-at-exit FILE.png, --text-at-exit FILE.txt.
void WriteExitOutputs(const Options& options);

}  // namespace pc
