// The status bar (time, volume, state) refreshed from the player's state, and the
// window title.
#include "window/status_bar.h"
#include "base/settings.h"
#include "window/status_texts.h"
#include "platform/audio/core/bass.h"
#include "playback/player.h"
#include "playback/recording.h"
#include "playback/tags/tags.h"
#include "playback/tempo/tempo_processor.h"
#include "playback/video/video.h"
#include <commctrl.h>

static WString g_shownTexts[3];   // what each part shows

static void RefreshStatusBar();
static void RefreshWindowTitle();

void CreateStatusBar(HWND parent)
{
    HWND bar = CreateWindowExW(0, STATUSCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0, parent,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
    ConnectStatusBar(bar, RefreshStatusBar, RefreshWindowTitle);
    if (!bar) return;
    for (WString& text : g_shownTexts) text.clear();
    int edges[3] = {200, 300, -1};
    SendMessageW(bar, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(edges));
}

static StatusSnapshot TakeStatusSnapshot()
{
    const PlayerState& p = g_player;
    StatusSnapshot s;
    s.mode = p.mode;
    s.volume = g_settings.volume;
    s.connecting = p.isConnecting;
    if (p.mode == PlaybackMode::Video) {
        s.mpvPosition = GetMpvTimePos();
        s.mpvDuration = GetMpvDuration();
        s.mpvPlaying = IsMpvPlaying();
        s.mpvPaused = IsMpvPaused();
        s.videoVisible = p.videoVisible;
        return s;
    }
    if (!p.outputStream) return s;
    s.hasOutput = true;
    TempoProcessor* processor = GetTempoProcessor();
    if (processor && processor->IsActive()) {
        s.processorActive = true;
        s.position = processor->GetPosition();
        s.length = processor->GetLength();
    }
    s.channelState = BASS_ChannelIsActive(p.outputStream);
    s.bitrate = GetCurrentBitrate();
    float vbr = 0;
    s.vbr = p.infoChannel && BASS_ChannelGetAttribute(p.infoChannel, BASS_ATTRIB_VBR, &vbr) && vbr > 0;
    s.recording = p.isRecording;
    return s;
}

static void RefreshStatusBar()
{
    HWND bar = GetStatusBar();
    ForgetEndedRecording();
    // While a stream connects the bar says so; during other opens it waits for their end.
    if (!bar || ((g_player.isLoading || g_player.isSwitchingItem) && !g_player.isConnecting)) return;
    StatusTexts texts = ComposeStatusTexts(TakeStatusSnapshot());
    // A part is set only when its text changes: each setting repaints the bar, which
    // under Wine costs trips to the server, four times a second while nothing changes.
    const WString* parts[3] = {&texts.time, &texts.volume, &texts.state};
    for (int i = 0; i < 3; ++i) {
        if (*parts[i] == g_shownTexts[i]) continue;
        if (SendMessageW(bar, SB_SETTEXTW, i, reinterpret_cast<LPARAM>(parts[i]->c_str())))
            g_shownTexts[i] = *parts[i];
    }
}

bool StatusBarAtRest()
{
    const PlayerState& p = g_player;
    if (p.isLoading || p.isSwitchingItem || p.isRecording || p.mode == PlaybackMode::Video) return false;
    if (!p.outputStream) return true;
    DWORD state = BASS_ChannelIsActive(p.outputStream);
    return state != BASS_ACTIVE_PLAYING && state != BASS_ACTIVE_STALLED;
}

static void RefreshWindowTitle()
{
    const PlayerState& p = g_player;
    TitleSnapshot s;
    s.showTitle = g_settings.showTitleInWindow;
    s.mode = p.mode;
    s.item = PlayingItem();
    s.validItem = !s.item.empty();
    s.hasOutput = p.outputStream != 0;
    if (s.showTitle) {
        if (p.mode == PlaybackMode::Video) s.mediaTitle = GetMpvMediaTitle();
        else if (s.validItem && s.hasOutput) s.tagTitle = GetTitleText();
    }
    HWND main = GetMainWindow();
    if (!main) return;
    // Set only when it changes: each setting repaints the caption and rewrites the X
    // window's name, and play, pause and stop keep the title as it was.
    WString title = ComposeWindowTitle(s);
    WCHAR shown[512];
    int length = GetWindowTextW(main, shown, 512);
    if (length < 511 && title == WString(shown, static_cast<size_t>(length))) return;
    SetWindowTextW(main, title.c_str());
}
