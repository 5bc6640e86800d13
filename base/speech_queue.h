// Announcements queued from any thread and spoken on the window's thread: each
// delivery joins what has piled up since the last one into one utterance.
#pragma once
#include "base/text.h"

struct SpeechItem {
    WString text;      // may be empty
    bool interrupt;    // stop current speech before this is spoken
};

// Arms the queue (creating its lock the first time); from then on announcements
// are accepted. Called while the main window is created.
bool InitSpeechQueue();
// Stops speech, stops accepting announcements and drops those still queued.
void ShutdownSpeechQueue();
// Handler of WM_APP_SPEECH_QUEUED: speaks everything queued as one utterance,
// the texts joined by ", "; the oldest item's interrupt flag decides for all.
void FlushSpeechQueue();

// Producers, callable from any thread. Dropped while the queue is not armed or
// there is no main window.
void Speak(const std::string& utf8, bool interrupt);
void SpeakUtf8(const char* utf8, bool interrupt);
void SpeakWide(const WString& text, bool interrupt);
void SpeakWideCStr(const WCHAR* text, bool interrupt);
