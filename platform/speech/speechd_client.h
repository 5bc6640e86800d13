// The speech-dispatcher output: a client of the speech server that Linux screen
// readers use, over its SSIP protocol. Plain C++ with UTF-8 text and no Win32, so
// it can be tested without a window. The server's address is libspeechd's default
// (SPEECHD_ADDRESS, else the user's runtime socket); no server is ever started.
#pragma once

// Speak the UTF-8 text; with interrupt, this client's speech is cancelled first.
// Connects on first use and again after any failure; false when no server took it.
bool SpeechdSpeak(const char* utf8, bool interrupt);
// Cancel this client's current and queued speech. False when no server took it.
bool SpeechdStop();
// The same for the focus reader, over a connection of its own: its cancel never
// cuts the program's announcements.
bool SpeechdReaderSpeak(const char* utf8, bool interrupt);
bool SpeechdReaderStop();
// Drop both connections (the next call connects again).
void SpeechdDisconnect();
