// The screen-reader output on this platform: speech-dispatcher when one is
// reachable, and the speech transcript when QUORVELLINE_SPEECH_LOG names a file.
// Both may be active at once; with neither, speech is silently dropped. The focus
// reader starts with this layer, on the thread that loads the program.
#include "platform/speech/screen_reader.h"
#include "platform/paths.h"
#include "platform/speech/focus_reader.h"
#include "platform/speech/reader_words.h"
#include "platform/speech/speechd_client.h"
#include "platform/speech/transcript.h"

namespace {

const bool g_focusReaderStarted = StartFocusReader();

}  // namespace

bool ScreenReaderSpeak(const WCHAR* text, bool interrupt)
{
    bool logged = TranscriptSpeak(text, interrupt);
    bool spoken = SpeechdSpeak(Utf8Of(text).c_str(), interrupt);
    return logged || spoken;
}

// A stop silences the reading too, as a screen reader's own stop does.
bool ScreenReaderStop()
{
    (void)g_focusReaderStarted;
    bool logged = TranscriptStop();
    bool stopped = SpeechdStop();
    SpeechdReaderStop();
    return logged || stopped;
}

void ScreenReaderSetLanguage(LANGID language) { SetReaderFrench(PRIMARYLANGID(language) == LANG_FRENCH); }
