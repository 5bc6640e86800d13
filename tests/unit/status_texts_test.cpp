// The status bar's three texts and the window title for a table of player states:
// nothing loaded, playing, paused, stopped, live, recording, muted and video; and the
// status bar itself, whose parts are set only when their texts change.
#include "gtest_win.h"
#include "base/settings.h"
#include "window/status_bar.h"
#include "window/status_texts.h"
#include "platform/audio/core/bass.h"
#include <commctrl.h>
#include <string>

namespace {

// Gives an audio snapshot with an output and an active processor; a length of 0 stands for a live
// stream and a bitrate of 0 leaves the kbps part out of the state text, as the table below shows.
StatusSnapshot Audio(DWORD state, double position, double length, int bitrate)
{
    StatusSnapshot s;
    s.mode = PlaybackMode::Audio;
    s.hasOutput = true;
    s.processorActive = true;
    s.position = position;
    s.length = length;
    s.channelState = state;
    s.bitrate = bitrate;
    return s;
}

// Each row is composed alone, so a row's fields must carry everything the texts depend on; the
// expected strings pin the format: seconds are cut, not rounded (59.9 s shows 0:59), and hours
// appear only past an hour (3725 s shows 1:02:05).
TEST(StatusTexts, TableOfPlayerStates)
{
    struct Case {
        const char* what;
        StatusSnapshot s;
        const char* time;
        const char* volume;
        const char* state;
    };
    StatusSnapshot nothing;
    // Recording adds "| REC" after the state and the bitrate, and stays even when the bitrate is
    // 0.
    StatusSnapshot recording = Audio(BASS_ACTIVE_PLAYING, 3, 60, 192);
    recording.recording = true;
    StatusSnapshot recordingNoRate = Audio(BASS_ACTIVE_PAUSED, 3, 60, 0);
    recordingNoRate.recording = true;
    // A length of 0 hides the whole time text, position included, while the state still shows.
    StatusSnapshot live = Audio(BASS_ACTIVE_PLAYING, 12, 0, 128);
    // A variable bitrate is shown as an estimate, with a tilde before it and "VBR" after it.
    StatusSnapshot vbr = Audio(BASS_ACTIVE_PLAYING, 0, 3725, 201);
    vbr.vbr = true;
    // The volume part rounds where the time cuts: 0.555 shows as 56%.
    StatusSnapshot muted = Audio(BASS_ACTIVE_PLAYING, 1, 2, 0);
    muted.volume = 0.555f;   // mute leaves the volume part as it is
    // A stalled channel has no state word, so only the bitrate is left.
    StatusSnapshot stalled = Audio(BASS_ACTIVE_STALLED, 1, 2, 64);
    // With the processor inactive the time is unknown (--:--), yet the channel state is still
    // read.
    StatusSnapshot inactive = Audio(BASS_ACTIVE_PLAYING, 5, 10, 0);
    inactive.processorActive = false;
    // The volume is not capped at 100%: 4.0 shows as 400%.
    StatusSnapshot loud = nothing;
    loud.volume = 4.0f;
    StatusSnapshot video;
    video.mode = PlaybackMode::Video;
    video.mpvPosition = 61;
    video.mpvDuration = 7200;
    video.mpvPlaying = true;
    video.videoVisible = true;
    StatusSnapshot videoPaused = video;
    videoPaused.mpvPlaying = false;
    videoPaused.mpvPaused = true;
    // Hidden video loses the "| Video" tag, and a duration of 0 hides the time as a live audio
    // stream does.
    videoPaused.videoVisible = false;
    videoPaused.mpvDuration = 0;
    StatusSnapshot videoStopped = video;
    videoStopped.mpvPlaying = false;
    // Video mode ignores an audio output stream's fields.
    videoStopped.hasOutput = true;
    videoStopped.recording = true;
    const Case cases[] = {
        {"nothing", nothing, "--:-- / --:--", "Vol: 100%", ""},
        {"playing", Audio(BASS_ACTIVE_PLAYING, 65, 200, 320), "1:05 / 3:20", "Vol: 100%", "Playing | 320 kbps"},
        {"paused", Audio(BASS_ACTIVE_PAUSED, 0, 59.9, 0), "0:00 / 0:59", "Vol: 100%", "Paused"},
        {"stopped", Audio(BASS_ACTIVE_STOPPED, 0, 10, 128), "0:00 / 0:10", "Vol: 100%", "Stopped | 128 kbps"},
        {"live", live, "--:-- / --:--", "Vol: 100%", "Playing | 128 kbps"},
        {"vbr", vbr, "0:00 / 1:02:05", "Vol: 100%", "Playing | ~201 kbps VBR"},
        {"recording", recording, "0:03 / 1:00", "Vol: 100%", "Playing | 192 kbps | REC"},
        {"recording, no bitrate", recordingNoRate, "0:03 / 1:00", "Vol: 100%", "Paused | REC"},
        {"muted", muted, "0:01 / 0:02", "Vol: 56%", "Playing"},
        {"stalled", stalled, "0:01 / 0:02", "Vol: 100%", "64 kbps"},
        {"processor inactive", inactive, "--:-- / --:--", "Vol: 100%", "Playing"},
        {"amplified", loud, "--:-- / --:--", "Vol: 400%", ""},
        {"video", video, "1:01 / 2:00:00", "Vol: 100%", "Playing | Video"},
        {"video paused, hidden", videoPaused, "--:-- / --:--", "Vol: 100%", "Paused"},
        {"video stopped", videoStopped, "1:01 / 2:00:00", "Vol: 100%", "Stopped | Video"},
    };
    for (const Case& c : cases) {
        StatusTexts t = ComposeStatusTexts(c.s);
        EXPECT_EQ(WideToUtf8(t.time), c.time) << c.what;
        EXPECT_EQ(WideToUtf8(t.volume), c.volume) << c.what;
        EXPECT_EQ(WideToUtf8(t.state), c.state) << c.what;
    }
}

// The title is the program's name alone, or that name, a dash and the item's text; the table fixes
// which text wins.
TEST(WindowTitle, TableOfPlayerStates)
{
    struct Case {
        const char* what;
        TitleSnapshot s;
        const char* title;
    };
    auto audio = [](const char* tag) {
        TitleSnapshot s;
        s.mode = PlaybackMode::Audio;
        s.hasOutput = true;
        s.validItem = true;
        // The path mixes both separators, so the file name must be cut after the last of either
        // kind.
        s.item = u"C:\\Music/Album\\01 Song.mp3";
        s.tagTitle = Utf8ToWide(tag);
        return s;
    };
    TitleSnapshot off = audio("Song title");
    off.showTitle = false;
    TitleSnapshot failed = audio("Song title");
    failed.hasOutput = false;
    TitleSnapshot noItem = audio("Song title");
    noItem.validItem = false;
    TitleSnapshot video;
    video.mode = PlaybackMode::Video;
    video.validItem = true;
    video.item = u"D:\\Films\\clip.mkv";
    TitleSnapshot videoTitled = video;
    videoTitled.mediaTitle = u"A clip";
    TitleSnapshot videoNothing = video;
    videoNothing.validItem = false;
    TitleSnapshot stream = audio("");
    stream.item = u"http://radio.example/live";
    const Case cases[] = {
        {"nothing", TitleSnapshot(), "Quorvelline"},
        {"tag title", audio("Song title"), "Quorvelline - Song title"},
        {"no tag title", audio(""), "Quorvelline - 01 Song.mp3"},
        {"\"No title\"", audio("No title"), "Quorvelline - 01 Song.mp3"},
        {"\"Nothing playing\"", audio("Nothing playing"), "Quorvelline - 01 Song.mp3"},
        {"title shown off", off, "Quorvelline"},
        {"failed open", failed, "Quorvelline"},
        {"no current item", noItem, "Quorvelline"},
        {"video file name", video, "Quorvelline - clip.mkv"},
        {"video media title", videoTitled, "Quorvelline - A clip"},
        {"video, nothing", videoNothing, "Quorvelline"},
        {"stream without title", stream, "Quorvelline - live"},
    };
    for (const Case& c : cases) EXPECT_EQ(WideToUtf8(ComposeWindowTitle(c.s)), c.title) << c.what;
}

}  // namespace

namespace {

// Counts SB_SETTEXTW messages that reach the bar, one for each part set.
int g_partsSet = 0;
// The bar's own procedure, saved when the test subclasses the bar, so each message can be passed
// on.
WNDPROC g_statusProcedure = nullptr;

// Counts first and then forwards, so the bar still stores and paints the text and PartText reads
// it back.
LRESULT CALLBACK CountingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == SB_SETTEXTW) ++g_partsSet;
    return CallWindowProcW(g_statusProcedure, window, message, wParam, lParam);
}

// The buffer starts zeroed, so a part with no text reads back as an empty string.
std::u16string PartText(HWND bar, int part)
{
    WCHAR text[128] = {0};
    SendMessageW(bar, SB_GETTEXTW, part, reinterpret_cast<LPARAM>(text));
    return text;
}

}  // namespace

// The refresh runs four times a second: a part whose text is the same is not set again
// (each setting repaints the bar), and a changed one is.
TEST(StatusBar, APartIsSetOnlyWhenItsTextChanges)
{
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
    HWND parent = CreateWindowExW(0, TEXT("STATIC"), TEXT("status bar test"), WS_OVERLAPPEDWINDOW, 0, 0, 400, 200,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(parent);
    CreateStatusBar(parent);
    HWND bar = GetStatusBar();
    ASSERT_TRUE(bar);
    g_statusProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountingProcedure)));
    // g_settings is global, so the volume is saved here and restored at the end for the tests that
    // follow.
    float volume = g_settings.volume;
    g_settings.volume = 1.0f;
    UpdateStatusBar();
    EXPECT_EQ(PartText(bar, 0), u"--:-- / --:--");
    EXPECT_EQ(PartText(bar, 1), u"Vol: 100%");
    EXPECT_EQ(PartText(bar, 2), u"");
    // The first update set every part; the count starts from here so that only later sets are
    // seen.
    g_partsSet = 0;
    UpdateStatusBar();
    UpdateStatusBar();
    EXPECT_EQ(g_partsSet, 0) << "nothing changed";
    g_settings.volume = 0.5f;
    UpdateStatusBar();
    // Only part 1 was set, so the unchanged time and state texts were compared and skipped.
    EXPECT_EQ(g_partsSet, 1) << "the volume changed";
    EXPECT_EQ(PartText(bar, 1), u"Vol: 50%");
    EXPECT_EQ(PartText(bar, 0), u"--:-- / --:--");
    g_settings.volume = volume;
    DestroyWindow(parent);
}
