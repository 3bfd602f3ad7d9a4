// The colour SSTV receiver of modes 25 (M1A) and 26 (S1A), whose lines start on the interface's
// sync line, and the line-offset keys that all colour SSTV receivers share.
#pragma once

namespace station {

// The receive screen of modes 25 and 26; leaves its exit key in LastKey (returns at once,
// drawing nothing, when a key is already waiting).
void ReceiveSstvSynced();
// Alt-1/Alt-2 lower/raise LineStartOffset, Alt-3/Alt-4 lower/raise LineCorrection, Alt-5 only
// shows them; the values are shown at (404, 471) and the LastKey character becomes "S".
void AdjustLineOffsets();
// 256-colour edition, at a line start: the segments follow from the PictureX samples of the line
// just ended alone (no line start offset or correction); mode 25 loses 5 of them.
void SyncedLineSegments();

}  // namespace station
