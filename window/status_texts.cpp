// The status bar's three texts (time, volume, state) and the window title.
#include "window/status_texts.h"
#include "base/l10n.h"
#include "platform/audio/core/bass.h"

namespace {

void AppendState(WString& state, const WString& part)
{
    // Parts join with " | ": "Playing", then "128 kbps", then "REC" make "Playing | 128 kbps |
    // REC".
    if (!state.empty()) state += TEXT(" | ");
    state += part;
}

WString ClockPair(double position, double length)
{
    return FormatClockTime(position) + TEXT(" / ") + FormatClockTime(length);
}

}  // namespace

StatusTexts ComposeStatusTexts(const StatusSnapshot& s)
{
    StatusTexts t;
    // Stays unless a length is known: video needs a positive duration, audio an active tempo
    // processor with a positive length.
    t.time = TEXT("--:-- / --:--");
    if (s.mode == PlaybackMode::Video) {
        if (s.mpvDuration > 0) t.time = ClockPair(s.mpvPosition, s.mpvDuration);
        t.state = Translate(s.mpvPlaying ? "Playing" : s.mpvPaused ? "Paused" : "Stopped");
        if (s.videoVisible) AppendState(t.state, Translate("Video"));
    } else if (s.hasOutput) {
        if (s.processorActive && s.length > 0) t.time = ClockPair(s.position, s.length);
        switch (s.channelState) {
        case BASS_ACTIVE_STOPPED: t.state = Translate("Stopped"); break;
        case BASS_ACTIVE_PLAYING: t.state = Translate("Playing"); break;
        case BASS_ACTIVE_PAUSED: t.state = Translate("Paused"); break;
        // Any other channel state, such as stalled, leaves the state empty, so the bitrate, when
        // known, opens it.
        default: break;
        }
        if (s.bitrate > 0) AppendState(t.state, WStrPrintf(s.vbr ? "~%d kbps VBR" : "%d kbps", s.bitrate));
        if (s.recording) AppendState(t.state, Translate("REC"));
    } else if (s.connecting) {
        t.state = Translate("Connecting");
    }
    // Rounds to the nearest percent: 0.755 gives 75.5 + 0.5 = 76.0, so 76; 0.5 gives 50.
    int percent = static_cast<int>(s.volume * 100.0f + 0.5f);
    t.volume = Utf8ToWide(StrPrintf("%s: %d%%", TranslateUtf8("Vol"), percent));
    return t;
}

WString ComposeWindowTitle(const TitleSnapshot& s)
{
    WString title = TEXT("Quorvelline");
    if (!s.showTitle) return title;
    if (s.mode == PlaybackMode::Video) {
        WString name = s.mediaTitle;
        // The video engine's title comes first, then the file name of the item; with neither the
        // title stays bare.
        if (name.empty() && s.validItem) name = FileNameFromPath(s.item);
        if (!name.empty()) title += TEXT(" - ") + name;
    } else if (s.validItem && s.hasOutput) {
        // Named only while its stream is loaded: after a failed open or a stopped
        // live stream nothing plays. The tag title, unless it only says that there
        // is none.
        WString name = s.tagTitle;
        // An empty tag title, or one that says there is none, gives way to the item's file name.
        if (name.empty() || name == Translate("No title") || name == Translate("Nothing playing"))
            name = FileNameFromPath(s.item);
        title += TEXT(" - ") + name;
    }
    return title;
}
