// The audio output's early start: the worker that lists the devices and starts the
// library while the rest of start-up goes on, with the saved device, the fall-back to
// the default one and a start where no device opens.
#include "gtest_win.h"
#define NOMINMAX
#include <windows.h>
#include "playback/audio_startup.h"
#include "platform/audio/core/bass.h"
#include "unit/support/run_folder.h"
#include <cstdlib>
#include <string>

namespace {

RunFolder g_folder("/tmp/qaudio-early-XXXXXX");   // the devices' files
std::string Folder() { return g_folder.Path(); }

struct EarlyCase {
    const char* what;
    const char* devices;      // QUORVELLINE_AUDIO_DEVICES, with @ for the test's folder
    const WCHAR* savedName;   // the device the settings name
    bool started;
    int device;               // as InitAudio takes it: -1 = the default device
    DWORD running;            // the device the library then plays on (BASS_GetDevice)
    bool fellBack;
};

const EarlyCase kCases[] = {
    {"the default device", "One=@/one.wav;Two=@/two.wav", TEXT(""), true, -1, 1, false},
    {"the saved device", "One=@/one.wav;Two=@/two.wav", TEXT("Two"), true, 2, 2, false},
    {"a saved device that is gone", "One=@/one.wav;Two=@/two.wav", TEXT("Three"), true, -1, 1, false},
    {"a saved device that does not open", "One=@/one.wav;Two=@/missing/two.wav", TEXT("Two"), true, -1, 1, true},
    {"no device opens", "One=@/missing/one.wav", TEXT(""), false, -1, 0, false},
};

TEST(AudioEarlyStart, StartsTheSavedDeviceOrFallsBackOrFails)
{
    ASSERT_FALSE(Folder().empty());
    for (const EarlyCase& c : kCases) {
        SCOPED_TRACE(c.what);
        std::string devices = c.devices;
        for (size_t at; (at = devices.find('@')) != std::string::npos;) devices.replace(at, 1, Folder());
        SetEnvironmentVariableA("QUORVELLINE_AUDIO_DEVICES", devices.c_str());
        StartAudioOutputEarly();
        RequestEarlyAudioStart(c.savedName, 100, 10);
        EarlyAudioStart outcome = FinishEarlyAudioStart();
        EXPECT_TRUE(outcome.done);
        EXPECT_EQ(outcome.started, c.started);
        EXPECT_EQ(outcome.device, c.device);
        EXPECT_EQ(outcome.fellBack, c.fellBack);
        if (c.started) {
            EXPECT_EQ(BASS_GetDevice(), c.running);
        }
        BASS_Free();
    }
}

// The library is started again later on the window's thread (a device switch): the
// worker's start leaves nothing that changes how that goes.
TEST(AudioEarlyStart, TheLibraryStartsAgainAfterwardsOnAnotherThread)
{
    std::string devices = "One=" + Folder() + "/one.wav;Two=" + Folder() + "/two.wav";
    SetEnvironmentVariableA("QUORVELLINE_AUDIO_DEVICES", devices.c_str());
    StartAudioOutputEarly();
    RequestEarlyAudioStart(TEXT("One"), 100, 10);
    ASSERT_TRUE(FinishEarlyAudioStart().started);
    ASSERT_TRUE(BASS_Free());
    ASSERT_TRUE(BASS_Init(2, 44100, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_GetDevice(), 2u);
    EXPECT_FALSE(BASS_Init(3, 44100, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);
    BASS_Free();
}

// A start that hands its files over ends the worker without starting anything.
TEST(AudioEarlyStart, AWorkerNeverAskedStartsNothing)
{
    std::string devices = "One=" + Folder() + "/one.wav";
    SetEnvironmentVariableA("QUORVELLINE_AUDIO_DEVICES", devices.c_str());
    StartAudioOutputEarly();
    EarlyAudioStart outcome = FinishEarlyAudioStart();
    EXPECT_FALSE(outcome.done);
    EXPECT_FALSE(outcome.started);
    EXPECT_FALSE(BASS_Free());   // nothing runs
}

}  // namespace
