// Speech queue: producers, the lock and delivery to the screen reader.
#include "app/speech_queue.h"

void InitSpeechQueue() {}
void ShutdownSpeechQueue() {}
void FlushSpeechQueue() {}
void Speak(const char*, bool) {}
void SpeakUtf8(const std::string& utf8, bool interrupt) { Speak(utf8.c_str(), interrupt); }
void SpeakWide(const WString& text, bool interrupt) { SpeakUtf8(WideToUtf8(text), interrupt); }
void SpeakWideCStr(const WCHAR* text, bool interrupt) { SpeakUtf8(WideToUtf8(text), interrupt); }
