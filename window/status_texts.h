// What the status bar and the window title say, as pure functions of a snapshot of
// the player's state.
#pragma once
#include "base/text.h"
#include "playback/player.h"

struct StatusSnapshot {
    PlaybackMode mode = PlaybackMode::None;
    // Video mode.
    double mpvPosition = 0, mpvDuration = 0;
    bool mpvPlaying = false, mpvPaused = false, videoVisible = false;
    // Audio: an output stream, and what the tempo processor and the library say of it.
    bool hasOutput = false;
    bool processorActive = false;
    double position = 0, length = 0;
    DWORD channelState = 0;   // BASS_ACTIVE_*
    int bitrate = 0;          // kbps, 0 when unknown
    bool vbr = false;
    bool recording = false;
    bool connecting = false;  // an open waits for a stream's server
    float volume = 1.0f;      // factor
};

struct StatusTexts {
    WString time;     // part 0
    WString volume;   // part 1
    WString state;    // part 2
};

StatusTexts ComposeStatusTexts(const StatusSnapshot& s);

struct TitleSnapshot {
    bool showTitle = true;   // [Playback] ShowTitleInWindow
    PlaybackMode mode = PlaybackMode::None;
    WString mediaTitle;      // the video engine's title of what it plays
    bool hasOutput = false;  // an audio output stream is loaded
    bool validItem = false;  // the current index is a playlist index
    WString item;            // the current item's path or URL
    WString tagTitle;        // GetTitleText
};

WString ComposeWindowTitle(const TitleSnapshot& s);
