// The screen-reader output the speech queue speaks through: speak with an
// interrupt flag, and stop. Called on the user-interface thread only.
#pragma once
#include <windows.h>

// Hands the text (up to its first NUL) to every active output; with interrupt,
// current speech is cut off first. True when some output took it.
bool ScreenReaderSpeak(const WCHAR* text, bool interrupt);
// Silences every active output. True when some output took it.
bool ScreenReaderStop();
// The language of the program's interface: a reader that speaks words of its own (the
// kinds and states of controls) speaks them in it.
void ScreenReaderSetLanguage(LANGID language);
