// The player's run-time state g_player, opening files and streams, and the
// synchronisation callbacks of the audio library.
#pragma once
#include "app/text.h"
#include "app/relaxed_atomic.h"
#include <vector>

enum class PlaybackMode { None = 0, Audio = 1, Video = 2 };

struct Chapter {
    double start = 0;
    WString title;
};

struct PlayerState {
    PlaybackMode mode = PlaybackMode::None;
    DWORD sourceStream = 0;   // decoding stream
    DWORD outputStream = 0;   // played stream
    bool isLive = false;
    HWND videoHost = nullptr;
    bool videoVisible = false;
    RelaxedAtomic<bool> muted = false;   // read by the volume DSP on the mixing thread
    float sourceFrequency = 44100.0f;    // sample rate of the source at open
    std::vector<Chapter> chapters;
    std::vector<WString> playlist;
    int currentIndex = -1;
};

extern PlayerState g_player;

bool OpenAndPlayFile(const WString& pathOrUrl);
double GetPlaybackPosition();
void OnStreamTitleChanged();
