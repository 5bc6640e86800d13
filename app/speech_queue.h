// Announcements queued from any thread and spoken on the window's thread.
#pragma once
#include "app/text.h"

void InitSpeechQueue();
void ShutdownSpeechQueue();
void FlushSpeechQueue();
void Speak(const char* utf8, bool interrupt = true);
void SpeakUtf8(const std::string& utf8, bool interrupt = true);
void SpeakWide(const WString& text, bool interrupt = true);
void SpeakWideCStr(const WCHAR* text, bool interrupt = true);
