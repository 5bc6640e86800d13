// The focus reader: what a Windows screen reader reads of the program's windows,
// built on what the program tells one (window events, the controls' own texts and
// states) and on the menu and key messages of the thread it starts on. It speaks
// through the screen-reader output and writes READ lines in the speech transcript.
#pragma once
#include <windows.h>

// "off" (or "0") in this environment variable keeps the reader from starting.
extern const char kFocusReaderVariable[];   // "QUORVELLINE_FOCUS_READER"

// Starts the reader on the calling thread (the one whose dialogs and menus it
// follows), unless the variable turns it off. Once per process; true when running.
bool StartFocusReader();
