// The screen-reader output on this platform: speech-dispatcher when one is
// reachable, and the speech transcript when QUORVELLINE_SPEECH_LOG names a file.
// Both may be active at once; with neither, speech is silently dropped.
#include "platform/speech/screen_reader.h"
#include "app/text.h"
#include "platform/speech/speechd_client.h"
#include "platform/speech/transcript.h"

bool ScreenReaderSpeak(const WCHAR* text, bool interrupt)
{
    bool logged = TranscriptSpeak(text, interrupt);
    bool spoken = SpeechdSpeak(WideToUtf8(text).c_str(), interrupt);
    return logged || spoken;
}

bool ScreenReaderStop()
{
    bool logged = TranscriptStop();
    bool stopped = SpeechdStop();
    return logged || stopped;
}
