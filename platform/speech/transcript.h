// The speech transcript: when the environment variable QUORVELLINE_SPEECH_LOG
// names a file (a Windows path), every speak and stop is appended to it as one
// UTF-8 line ending in LF:
//   SPEAK<TAB>1<TAB>text   speak with interrupt
//   SPEAK<TAB>0<TAB>text   speak without interrupt
//   STOP                   stop
//   READ<TAB>text          what the focus reader says
// The text is everything after the second tab; tabs in it are kept, and each line
// break in it (CR LF, CR or LF) is written as one blank, so one call stays one line.
#pragma once
#include <windows.h>
#include <string>

// The line (with its LF) that one speak call adds.
std::string TranscriptSpeakLine(const WCHAR* text, bool interrupt);
// Append one line; false when no transcript is set or it cannot be written.
bool TranscriptSpeak(const WCHAR* text, bool interrupt);
bool TranscriptStop();
// The focus reader's line (with its LF), and appending it.
std::string TranscriptReadLine(const WCHAR* text);
bool TranscriptRead(const WCHAR* text);
