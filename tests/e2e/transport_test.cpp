// Playlist navigation and transport driven by keys in the real program, heard in
// the test device's WAV and read in the speech transcript: next and previous,
// pause and play, stop, the seeks, volume and mute under both volume modes, the
// spoken times; broken items passed over; repeat, shuffle and the end of items;
// an end that arrives behind Next; the window title after an open that failed.
#include "gtest_win.h"
#include "e2e/support/session.h"
#include "e2e/support/status_bar_reader.h"
#include "e2e/support/stream_server.h"
#include "midi_fixtures.h"
#include <set>

using namespace e2e;
using heard::Heard;
using heard::kRate;

namespace {

const double kTrackSeconds = 40;

const Keystroke kNext{'B', false, false, 204}, kPrevious{'Z', false, false, 203}, kPlay{'X', false, false, 212};
const Keystroke kPause{'C', false, false, 213}, kPlayPause{VK_SPACE, false, false, 201}, kStop{'V', false, false, 202};
const Keystroke kForward{VK_RIGHT, false, false, 206}, kBack{VK_LEFT, false, false, 205};
const Keystroke kBeginning{VK_HOME, false, false, 216}, kMute{'U', false, false, 218};
const Keystroke kRepeat{'E', false, false, 219}, kShuffle{'H', false, false, 215};
const Keystroke kVolumeUp{VK_UP, true, false, 207}, kVolumeDown{VK_DOWN, true, false, 208};
const Keystroke kTotal{'T', true, true, 211}, kRemaining{'R', true, true, 210};

// The position moved on by the sound played between the two measures, plus `jump`.
void ExpectMovedOn(const PlaybackSession& s, const Heard& before, const Heard& after, double jump, const char* what)
{
    wav::Audio a = s.Played(after.at);
    double played = heard::SoundSeconds(a, before.at, after.at);
    EXPECT_NEAR(after.position - before.position, played + jump, 0.12) << what;
}

double Ratio(const Heard& h, double reference) { return reference > 0 ? h.level / reference : 0; }

// The announcements other than the stream's own titles.
Texts WithoutTitles(const Texts& texts)
{
    Texts out;
    for (const std::string& t : texts)
        if (t != "First title" && t != "Second title") out.push_back(t);
    return out;
}

// Holds the program's window thread still, as a long open or save would hold
// it, so that what is posted to the window meanwhile queues up in order.
class WindowThreadHold {
public:
    explicit WindowThreadHold(HWND window)
    {
        // Held while idle, not in the middle of a call into the audio library.
        DWORD_PTR ignored = 0;
        SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &ignored);
        thread_ = OpenThread(THREAD_SUSPEND_RESUME, FALSE, GetWindowThreadProcessId(window, nullptr));
        held_ = thread_ && SuspendThread(thread_) != static_cast<DWORD>(-1);
    }
    ~WindowThreadHold()
    {
        Release();
        if (thread_) CloseHandle(thread_);
    }
    WindowThreadHold(const WindowThreadHold&) = delete;
    WindowThreadHold& operator=(const WindowThreadHold&) = delete;
    bool Held() const { return held_; }
    void Release()
    {
        if (held_) ResumeThread(thread_);
        held_ = false;
    }

private:
    HANDLE thread_ = nullptr;
    bool held_ = false;
};

WString WindowTitle(HWND window)
{
    WCHAR text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

}  // namespace

TEST(Transport, EveryKeyDoesWhatItSaysToTheItemsHeard)
{
    PlaybackSession s("keys");
    s.copy.WriteIni("Speech", "TrackChange", "1");
    s.Start(MakeSweeps(s.copy, kTrackSeconds, heard::kSlope), "2");
    ASSERT_NE(s.Window(), nullptr) << s.State();

    // The first item plays from its start.
    ASSERT_EQ(s.Said(1), Texts{"one.wav"});
    size_t start = s.FirstHeard();
    wav::Audio a = s.Played(start + kRate / 10 + heard::kWindow);
    Heard h = heard::Measure(a, start + kRate / 10);
    EXPECT_EQ(h.item, 0);
    EXPECT_NEAR(h.position, 0.1 + heard::kWindow / 2.0 / kRate, 0.05);

    // Next: the second item from its start.
    EXPECT_EQ(s.Press(kNext, 1), Texts{"two.wav"});
    size_t mark = s.Now();
    h = s.After(mark);
    EXPECT_EQ(h.item, 1);
    EXPECT_LT(h.position, 1.0);

    // Previous more than 3 s into an item starts it again; within 3 s it goes back.
    s.Played(mark + 4 * kRate);
    Heard before = s.Before(s.Now());
    EXPECT_EQ(before.item, 1);
    EXPECT_GT(before.position, 3.0);
    s.Press(kPrevious, 0);
    EXPECT_EQ(s.Elapsed(), 0);
    h = s.After(s.Now());
    EXPECT_EQ(h.item, 1);
    EXPECT_LT(h.position, 1.0);
    EXPECT_EQ(s.Press(kPrevious, 1), Texts{"one.wav"});
    h = s.After(s.Now());
    EXPECT_EQ(h.item, 0);
    EXPECT_LT(h.position, 1.5);

    // Pause (C) and Play (X), then Space twice: silence while paused, and the
    // sound goes on from where it stopped.
    for (Keystroke pause : {kPause, kPlayPause}) {
        Keystroke resume = pause.key == 'C' ? kPlay : kPlayPause;
        s.Played(s.Now() + kRate / 2);
        before = s.Before(s.Now());
        s.Press(pause, 0);
        double elapsed = s.Elapsed();
        Heard paused = s.After(s.Now());
        EXPECT_TRUE(paused.Silent()) << paused.level;
        EXPECT_NEAR(elapsed, before.position, 1.2);
        s.Played(s.Now() + kRate / 2);
        EXPECT_TRUE(s.Before(s.Now()).Silent());
        s.Press(resume, 0);
        s.Elapsed();
        h = s.After(s.Now());
        EXPECT_EQ(h.item, 0);
        ExpectMovedOn(s, before, h, 0, pause.key == 'C' ? "pause and play" : "play/pause twice");
    }

    // Seek forward and back by the 5 s step, and to the beginning.
    for (auto seek : {std::make_pair(kForward, 5.0), std::make_pair(kBack, -5.0)}) {
        before = s.Before(s.Now());
        s.Press(seek.first, 0);
        s.Elapsed();
        h = s.After(s.Now());
        EXPECT_EQ(h.item, 0);
        ExpectMovedOn(s, before, h, seek.second, seek.second > 0 ? "seek forward" : "seek back");
    }
    s.Press(kBeginning, 0);
    EXPECT_EQ(s.Elapsed(), 0);
    EXPECT_LT(s.After(s.Now()).position, 1.0);

    // Volume steps of 2 %: the volume effect multiplies the samples by the volume squared.
    double full = s.Before(s.Now()).level;
    struct Step { Keystroke key; const char* said; double volume; } steps[] = {
        {kVolumeDown, "Volume 98%", 0.98}, {kVolumeDown, "Volume 96%", 0.96}, {kVolumeUp, "Volume 98%", 0.98},
        {kVolumeUp, "Volume 100%", 1.0},   {kVolumeUp, "Volume 100%", 1.0},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(s.Press(step.key, 1), Texts{step.said});
        EXPECT_NEAR(Ratio(s.After(s.Now()), full), step.volume * step.volume, 0.006) << step.said;
    }

    // Mute: silence while the item goes on; a volume change while muted stays silent.
    before = s.Before(s.Now());
    EXPECT_EQ(s.Press(kMute, 1), Texts{"Muted"});
    EXPECT_TRUE(s.After(s.Now()).Silent());
    EXPECT_EQ(s.Press(kVolumeDown, 1), Texts{"Volume 98%"});
    EXPECT_TRUE(s.After(s.Now()).Silent());
    EXPECT_EQ(s.Press(kMute, 1), Texts{"Unmuted"});
    h = s.After(s.Now());
    EXPECT_NEAR(Ratio(h, full), 0.98 * 0.98, 0.006);
    EXPECT_NEAR(h.position - before.position, static_cast<double>(h.at - before.at) / kRate, 0.12);
    EXPECT_EQ(s.Press(kVolumeUp, 1), Texts{"Volume 100%"});

    // The spoken total and remaining times.
    EXPECT_EQ(s.Press(kTotal, 1), Texts{"0:40"});
    double elapsed = s.Elapsed();
    Texts remaining = s.Press(kRemaining, 1);
    ASSERT_EQ(remaining.size(), 1u);
    EXPECT_NEAR(PlaybackSession::ClockSeconds(remaining[0]), kTrackSeconds - elapsed, 1.5) << remaining[0];

    // Play while playing starts the item again.
    s.Played(s.Now() + kRate * 3 / 2);
    s.Press(kPlay, 0);
    EXPECT_EQ(s.Elapsed(), 0);
    EXPECT_LT(s.After(s.Now()).position, 1.0);

    // Stop: silence, the item stays at its beginning, and Play starts it there.
    s.Played(s.Now() + kRate * 3 / 2);
    s.Press(kStop, 0);
    EXPECT_EQ(s.Elapsed(), 0);
    EXPECT_TRUE(s.After(s.Now()).Silent());
    s.Press(kPlay, 0);
    s.Elapsed();
    h = s.After(s.Now());
    EXPECT_EQ(h.item, 0);
    EXPECT_LT(h.position, 1.0);

    // Next to the last item, and Next on it stops (repeat is off).
    EXPECT_EQ(s.Press(kNext, 1), Texts{"two.wav"});
    EXPECT_EQ(s.Press(kNext, 1), Texts{"three.wav"});
    EXPECT_EQ(s.After(s.Now()).item, 2);
    s.Played(s.Now() + kRate);
    s.Press(kNext, 0);
    EXPECT_EQ(s.Elapsed(), 0);
    EXPECT_TRUE(s.After(s.Now()).Silent());
    EXPECT_EQ(s.Press(kTotal, 1), Texts{"0:40"});   // still loaded
    EXPECT_TRUE(DismissDialogs(s.app->pid).empty());
}

TEST(Transport, LegacyVolumeSetsTheOutputLevelMuteWinsAndPauseRewinds)
{
    PlaybackSession s("legacy");
    s.copy.WriteIni("Advanced", "LegacyVolume", "1");
    s.copy.WriteIni("Playback", "RewindOnPauseMs", "1000");
    s.copy.WriteIni("Playback", "VolumeStep", "25");
    std::vector<WString> files = MakeSweeps(s.copy, kTrackSeconds, heard::kSlope);
    s.Start({files[0]}, "2");
    ASSERT_NE(s.Window(), nullptr) << s.State();
    s.Played(s.FirstHeard() + kRate);
    s.Elapsed();
    double full = s.Before(s.Now()).level;
    ASSERT_GT(full, 0.1);
    // The level heard is the volume squared, as with the volume effect: 50 % is
    // a quarter of the level (-12 dB), and nothing else bends it.
    struct Step { Keystroke key; const char* said; double volume; } steps[] = {
        {kVolumeDown, "Volume 75%", 0.75}, {kVolumeDown, "Volume 50%", 0.5}, {kVolumeUp, "Volume 75%", 0.75},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(s.Press(step.key, 1), Texts{step.said});
        EXPECT_NEAR(Ratio(s.After(s.Now()), full), step.volume * step.volume, 0.006) << step.said;
    }
    EXPECT_EQ(s.Press(kMute, 1), Texts{"Muted"});
    EXPECT_TRUE(s.After(s.Now()).Silent());
    EXPECT_EQ(s.Press(kVolumeUp, 1), Texts{"Volume 100%"});
    EXPECT_TRUE(s.After(s.Now()).Silent());
    EXPECT_EQ(s.Press(kMute, 1), Texts{"Unmuted"});
    EXPECT_NEAR(Ratio(s.After(s.Now()), full), 1.0, 0.006);

    // With a rewind on pause, Play goes on a second before where Pause stopped.
    Heard before = s.Before(s.Now());
    s.Press(kPause, 0);
    s.Elapsed();
    EXPECT_TRUE(s.After(s.Now()).Silent());
    s.Press(kPlay, 0);
    s.Elapsed();
    ExpectMovedOn(s, before, s.After(s.Now()), -1.0, "rewind on pause");
}

TEST(Transport, BrokenItemsArePassedOverTenTriesAtATime)
{
    PlaybackSession s("tries");
    s.copy.WriteIni("Speech", "TrackChange", "1");
    // Steady tones: good items 0, 3 and 14; between them files that cannot play.
    // The last one is named with a '/' after the last '\': the announcement
    // names what follows the last '\'.
    s.copy.MakeFolder("sub");
    std::vector<WString> good;
    for (const heard::Track& t : heard::kTracks) {
        std::string name = std::string(t.name == heard::kTracks[2].name ? "sub/" : "") + "good-" + t.name;
        good.push_back(s.copy.Path(name));
        ASSERT_TRUE(heard::WriteSweep(good.back(), 20, t.base + 100, 0));
    }
    std::vector<WString> items = {good[0], s.copy.MakeFile("notes.mp3", "not audio"), s.copy.Path("missing.wav"),
                                  good[1]};
    for (int i = 0; i < 10; ++i) {
        std::string n = std::to_string(i);
        switch (i % 4) {
        case 0: items.push_back(s.copy.MakeFile("text" + n + ".mp3", "plain text\r\n")); break;
        case 1: items.push_back(s.copy.Path("gone" + n + ".flac")); break;
        case 2: items.push_back(s.copy.MakeFile("empty" + n + ".ogg", "")); break;
        default: items.push_back(s.copy.MakeFile("cut" + n + ".wav", std::string("RIFF\x24\x10\0\0WAVEfmt ", 16))); break;
        }
    }
    items.push_back(good[2]);
    std::string list;
    for (const WString& item : items) list += U8(item) + "\r\n";
    s.Start({s.copy.MakeFile("list.m3u", list)}, "2");
    ASSERT_NE(s.Window(), nullptr) << s.State();

    ASSERT_EQ(s.Said(1), Texts{"good-one.wav"});
    EXPECT_EQ(s.After(s.Now()).item, 0);
    // Next: two broken items, then the second good one.
    EXPECT_EQ(s.Press(kNext, 1), Texts{"good-two.wav"});
    EXPECT_EQ(s.After(s.Now()).item, 1);
    // Next: ten broken items are tried, then the player stops trying, silent and
    // saying nothing (the volume announcement shows the key was carried out).
    s.Press(kNext, 0);
    EXPECT_EQ(s.Press(kVolumeUp, 1), Texts{"Volume 100%"});
    EXPECT_TRUE(s.After(s.Now()).Silent());
    // It stands on the last item tried: the next one is the third good item.
    EXPECT_EQ(s.Press(kNext, 1), Texts{"sub/good-three.wav"});
    EXPECT_EQ(s.After(s.Now()).item, 2);
    EXPECT_TRUE(DismissDialogs(s.app->pid).empty());   // no message for a longer playlist
}

// A MIDI file whose track is garbage is refused like any file that cannot play, with
// a SoundFont that would sound a sound one, so the next item plays at once, with no
// message in a longer playlist. Through both openers: the generic one and, with
// sinc interpolation, the MIDI one.
TEST(Transport, ABrokenMidiFileIsPassedOverForTheNextItem)
{
    for (const char* sinc : {"0", "1"}) {
        PlaybackSession s(std::string("brokenmidi") + sinc);
        s.copy.WriteIni("Speech", "TrackChange", "1");
        s.copy.WriteIni("MIDI", "SoundFont", TestSoundFontSetting());
        s.copy.WriteIni("MIDI", "SincInterp", sinc);
        WString good = s.copy.Path(heard::kTracks[1].name);
        ASSERT_TRUE(heard::WriteSweep(good, 20, heard::kTracks[1].base + 100, 0));
        std::string list = U8(s.copy.MakeFile("broken.mid", GarbageTrackMidi())) + "\r\n" + U8(good) + "\r\n";
        s.Start({s.copy.MakeFile("list.m3u", list)}, "2");
        ASSERT_NE(s.Window(), nullptr) << s.State();
        EXPECT_EQ(s.Said(1), Texts{"two.wav"}) << sinc;
        Heard h = s.After(s.Now());
        EXPECT_EQ(h.item, 1) << sinc;
        EXPECT_FALSE(h.Silent()) << sinc;
        EXPECT_TRUE(DismissDialogs(s.app->pid).empty()) << sinc;
    }
}

TEST(Transport, EndsOfItemsFollowRepeatAndShuffle)
{
    // Items of 2 s at four times real time.
    PlaybackSession s("repeat");
    s.copy.WriteIni("Speech", "TrackChange", "1");
    s.Start(MakeSweeps(s.copy, 2, 0), "4");
    ASSERT_NE(s.Window(), nullptr) << s.State();
    auto count204 = [&] {
        std::vector<int> ids = s.Commands();
        return std::count(ids.begin(), ids.end(), 204);
    };
    auto tracks = [](const Texts& texts) {
        std::vector<int> out;
        for (const std::string& t : texts)
            for (int i = 0; i < heard::kTrackCount; ++i)
                if (t == heard::kTracks[i].name) out.push_back(i);
        return out;
    };
    // The items heard from `from` on, one entry for each time one played through.
    auto plays = [&](size_t from) {
        std::vector<int> out;
        for (const heard::Stretch& st : heard::Stretches(s.Played(s.Now()), from))
            if (st.item >= 0)
                for (long n = std::lround(st.Seconds() / 2.0); n > 0; --n) out.push_back(st.item);
        return out;
    };
    // Waits until the device has been silent for a second after some sound.
    auto waitForStop = [&] {
        return WaitUntil(30000, [&] {
            wav::Audio a = wav::Read(s.wav);
            size_t last = heard::LastSound(a, a.Frames());
            return last > 0 && a.Frames() > last + kRate;
        });
    };

    // Repeat off: each item once, then the end of the playlist stops; each end
    // posted Next once.
    ASSERT_TRUE(waitForStop());
    EXPECT_EQ(plays(0), (std::vector<int>{0, 1, 2}));
    Sleep(300);
    EXPECT_EQ(count204(), 3);
    EXPECT_EQ(tracks(s.Said(3)), (std::vector<int>{0, 1, 2}));

    // Repeat track replays the last item; Repeat all then goes round the list;
    // Repeat off lets it end after the last item.
    EXPECT_EQ(s.Press(kRepeat, 1), Texts{"Repeat track"});
    EXPECT_EQ(s.copy.ReadIni("Playback", "RepeatMode"), "1");
    size_t mark = s.Now();
    long ends = count204();
    s.Press(kPlay, 0);
    std::vector<int> announced;
    auto collect = [&](const Texts& texts) {
        std::vector<int> t = tracks(texts);
        announced.insert(announced.end(), t.begin(), t.end());
        return t;
    };
    WaitUntil(15000, [&] {
        collect(s.Said(0));
        return announced.size() >= 2;
    });
    Texts said = s.PressUntil(kRepeat, "Repeat all");
    EXPECT_NE(std::find(said.begin(), said.end(), "Repeat all"), said.end());
    collect(said);
    EXPECT_TRUE(WaitUntil(15000, [&] {
        std::vector<int> t = collect(s.Said(0));
        return !t.empty() && t.back() == 0;
    }));
    said = s.PressUntil(kRepeat, "Repeat off");
    EXPECT_NE(std::find(said.begin(), said.end(), "Repeat off"), said.end());
    collect(said);
    ASSERT_TRUE(waitForStop());
    collect(s.Said(0));
    std::vector<int> heardPlays = plays(mark);
    ASSERT_GE(heardPlays.size(), 6u);
    size_t repeats = 0;
    while (repeats < heardPlays.size() && heardPlays[repeats] == 2) ++repeats;
    EXPECT_GE(repeats, 3u);
    for (size_t i = repeats; i < heardPlays.size(); ++i)
        EXPECT_EQ(heardPlays[i], static_cast<int>((i - repeats) % 3)) << i;
    EXPECT_EQ(heardPlays.back(), 2);
    // Play is not announced; every item opened after it is.
    EXPECT_EQ(announced, std::vector<int>(heardPlays.begin() + 1, heardPlays.end()));
    EXPECT_EQ(count204() - ends, static_cast<long>(heardPlays.size()));
    EXPECT_EQ(s.copy.ReadIni("Playback", "RepeatMode"), "0");

    // Shuffle: Next never picks the item playing, reaches every item, never ends.
    EXPECT_EQ(s.Press(kShuffle, 1), Texts{"Shuffle on"});
    EXPECT_EQ(s.copy.ReadIni("Playback", "Shuffle"), "1");
    std::vector<int> order;
    for (int i = 0; i < 20; ++i) {
        std::vector<int> t = tracks(s.Press(kNext, 1));
        order.insert(order.end(), t.begin(), t.end());   // with the items whose end came meanwhile
    }
    ASSERT_GE(order.size(), 20u);
    EXPECT_EQ(std::set<int>(order.begin(), order.end()).size(), 3u);
    // Natural ends go on shuffling too: the device does not fall silent.
    mark = s.Now();
    wav::Audio a = s.Played(mark + 5 * kRate);
    EXPECT_GT(heard::SoundSeconds(a, mark, mark + 5 * kRate), 4.8);
    std::vector<int> shuffled = plays(mark);
    EXPECT_GE(shuffled.size(), 2u);
    for (size_t i = 1; i < shuffled.size(); ++i) EXPECT_NE(shuffled[i], shuffled[i - 1]) << i;
    said = s.PressUntil(kShuffle, "Shuffle off");
    EXPECT_NE(std::find(said.begin(), said.end(), "Shuffle off"), said.end());
    std::vector<int> t = tracks(said);   // the items whose end came meanwhile
    order.insert(order.end(), t.begin(), t.end());
    for (size_t i = 1; i < order.size(); ++i) EXPECT_NE(order[i], order[i - 1]) << i;
    EXPECT_TRUE(waitForStop());
}

TEST(Transport, WithoutAutoAdvanceTheEndLoadsTheNextItemPaused)
{
    PlaybackSession s("noadvance");
    s.copy.WriteIni("Speech", "TrackChange", "1");
    s.copy.WriteIni("Playback", "AutoAdvance", "0");
    std::vector<WString> files = MakeSweeps(s.copy, 2, 0);
    s.Start({files[0], files[1]}, "4");
    ASSERT_NE(s.Window(), nullptr) << s.State();
    ASSERT_EQ(s.Said(1), Texts{"one.wav"});
    // The end of the first item loads the second, paused: announced, not heard.
    EXPECT_EQ(s.Said(1), Texts{"two.wav"});
    size_t mark = s.Now();
    wav::Audio a = s.Played(mark + 2 * kRate);
    EXPECT_EQ(heard::SoundSeconds(a, mark, mark + 2 * kRate), 0);
    std::vector<heard::Stretch> st = heard::Stretches(a, heard::FirstSound(a, 0));
    ASSERT_FALSE(st.empty());
    EXPECT_EQ(st.front().item, 0);
    EXPECT_NEAR(st.front().Seconds(), 2.0, 0.05);
    EXPECT_EQ(s.Commands(), std::vector<int>{204});   // once, and only once
    // Play: the second item from its start.
    s.Press(kPlay, 0);
    EXPECT_EQ(s.Elapsed(), 0);
    Heard h = s.After(s.Now());
    EXPECT_EQ(h.item, 1);
    Sleep(1000);
    EXPECT_EQ(s.Commands(), (std::vector<int>{204, 212, 209, 204}));
}

TEST(Transport, ALiveStreamCannotPauseAndPlayPauseStopsIt)
{
    PlaybackSession s("live");
    WString mp3 = s.copy.Path("tone.mp3");
    ASSERT_TRUE(WriteToneMp3(mp3, 30));
    StreamServer server(s.copy, mp3);
    ASSERT_TRUE(server.Running());
    s.Start({s.copy.MakeFile("radio.m3u", U8(server.Url("/live")) + "\r\n")}, "2");
    ASSERT_NE(s.Window(), nullptr) << s.State();
    auto soundFrom = [&](size_t mark) {
        return WaitUntil(20000, [&] {
            wav::Audio a = wav::Read(s.wav);
            return heard::SoundSeconds(a, mark, a.Frames()) > 0.5;
        });
    };
    ASSERT_TRUE(soundFrom(0));
    // The start said that it was connecting to the stream.
    EXPECT_EQ(WithoutTitles(s.SaidUntil(1, "Connecting")), Texts{"Connecting"});

    // Pause only says it cannot; the stream goes on.
    EXPECT_EQ(WithoutTitles(s.PressUntil(kPause, "Cannot pause live stream")), Texts{"Cannot pause live stream"});
    EXPECT_GT(s.After(s.Now()).level, 0.1);
    // Play/Pause stops it and frees it: silence, and no time to speak (the time keys say
    // that nothing plays).
    s.Press(kPlayPause, 0);
    EXPECT_TRUE(s.After(s.Now()).Silent());
    EXPECT_EQ(WithoutTitles(s.PressUntil(kTotal, "Nothing playing")), Texts{"Nothing playing"});
    EXPECT_EQ(WithoutTitles(s.PressUntil(kVolumeUp, "Volume 100%")), Texts{"Volume 100%"});
    s.Played(s.Now() + kRate);
    EXPECT_TRUE(s.Before(s.Now()).Silent());
    // Play connects again.
    size_t mark = s.Now();
    s.Press(kPlay, 0);
    EXPECT_TRUE(soundFrom(mark));
    EXPECT_TRUE(DismissDialogs(s.app->pid).empty());
}

// An MP3 sent at about the pace it plays: a seek 20 s ahead, far past what has arrived,
// is refused, and that is said rather than nothing.
TEST(Transport, ASeekPastWhatHasArrivedIsSaidToBeRefused)
{
    PlaybackSession s("seek-ahead");
    WString mp3 = s.copy.Path("tone.mp3");
    ASSERT_TRUE(WriteToneMp3(mp3, 60));
    StreamServer server(s.copy, mp3);
    ASSERT_TRUE(server.Running());
    s.Start({s.copy.MakeFile("file.m3u", U8(server.Url("/slow?head=16384&rate=24000&for=60&length=1")) + "\r\n")}, "1");
    ASSERT_NE(s.Window(), nullptr) << s.State();
    ASSERT_TRUE(WaitUntil(20000, [&] {
        wav::Audio a = wav::Read(s.wav);
        return heard::SoundSeconds(a, 0, a.Frames()) > 0.5;
    }));
    for (int i = 0; i < 4; ++i) s.Key(kForward);
    Texts said = s.SaidUntil(1, "Cannot seek there yet: that part of the stream has not arrived");
    EXPECT_NE(std::find(said.begin(), said.end(), "Cannot seek there yet: that part of the stream has not arrived"),
              said.end());
    EXPECT_TRUE(DismissDialogs(s.app->pid).empty());
}

// The same pace from a server that serves byte ranges (half again as fast as the file
// plays): the seek asks for the part sought and lands there at once, where it would
// wait for the download to get there; an MP3 and an Ogg FLAC file.
TEST(Transport, ASeekPastWhatHasArrivedLandsWhereTheServerServesRanges)
{
    struct Case {
        const char* name;
        std::vector<std::string> tool;   // IN: the sweep, OUT: the file served
    } cases[] = {
        {"sweep.mp3", {"sox", "IN", "-C", "128", "OUT"}},
        {"sweep.oga", {"ffmpeg", "-v", "error", "-i", "IN", "-c:a", "flac", "-f", "ogg", "OUT"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlaybackSession s(std::string("seek-range-") + (c.name + 6));
        std::vector<WString> files = MakeSweeps(s.copy);
        WString served = s.copy.Path(c.name);
        std::vector<std::string> args = c.tool;
        for (std::string& a : args) a = a == "IN" ? UnixPath(files[0]) : a == "OUT" ? UnixPath(served) : a;
        ASSERT_EQ(RunNative(args), 0);
        size_t rate = ReadFileBytes(served).size() * 3 / 2 / 45;   // the sweeps are 45 s long
        StreamServer server(s.copy, served);
        ASSERT_TRUE(server.Running());
        s.Start({s.copy.MakeFile("file.m3u", U8(server.Url(std::string("/dir/") + c.name + "?rate=" +
                                                            std::to_string(rate))) + "\r\n")},
                "1");
        ASSERT_NE(s.Window(), nullptr) << s.State();
        ASSERT_TRUE(WaitUntil(20000, [&] {
            heard::Heard h = s.Before(s.Now() + heard::kWindow);
            return h.item == 0 && h.position > 1.0;
        }));
        double from = s.Before(s.Now()).position;
        for (int i = 0; i < 4; ++i) s.Key(kForward);
        // Heard 20 s on within a few seconds (the download alone would take 13 s to get there).
        double landed = -1;
        EXPECT_TRUE(WaitUntil(6000, [&] {
            heard::Heard h = s.Before(s.Now());
            landed = h.position;
            return h.item == 0 && h.position > from + 17;
        })) << "from " << from << " s, heard at " << landed << " s";
        EXPECT_LT(landed, from + 26);
        EXPECT_TRUE(DismissDialogs(s.app->pid).empty());
    }
}

TEST(Transport, TheTrackAnnouncementNamesArtistAndTitleOrTheFile)
{
    PlaybackSession s("announce");
    s.copy.WriteIni("Speech", "TrackChange", "1");
    auto sox = [&](const std::string& name, std::vector<std::string> comments) {
        WString path = s.copy.Path(name);
        std::vector<std::string> args = {"sox", "-n"};
        for (size_t i = 0; i < comments.size(); ++i) {
            args.push_back(i ? "--add-comment" : "--comment");
            args.push_back(comments[i]);
        }
        for (const char* a : {"synth", "20", "sine", "440", "gain", "-6"}) args.push_back(a);
        args.insert(args.end() - 6, UnixPath(path));
        EXPECT_EQ(RunNative(args), 0) << name;
        return path;
    };
    WString both = sox("both.ogg", {"TITLE=Song", "ARTIST=Band"});
    WString titleOnly = sox("title.ogg", {"TITLE=Only a title"});
    // An MP3 whose only tag is an ID3v1 block: a title padded with blanks and an
    // artist padded with zero bytes.
    WString old = sox("old.mp3", {});
    std::string block = "TAG";
    block += std::string("Old title") + std::string(21, ' ');
    block += std::string("Old artist") + std::string(20, '\0');
    block += std::string(30 + 4 + 30, '\0') + std::string(1, '\xff');
    ASSERT_EQ(block.size(), 128u);
    s.copy.MakeFile("old.mp3", ReadFileBytes(old) + block);
    WString plain = s.copy.Path("plain.wav");
    ASSERT_TRUE(heard::WriteSweep(plain, 20, 300, 0));

    s.Start({both, titleOnly, old, plain}, "2");
    ASSERT_NE(s.Window(), nullptr) << s.State();
    EXPECT_EQ(s.Said(1), Texts{"Band - Song"});
    EXPECT_EQ(s.Press(kNext, 1), Texts{"Only a title"});
    EXPECT_EQ(s.Press(kNext, 1), Texts{"Old artist - Old title"});
    EXPECT_EQ(s.Press(kNext, 1), Texts{"plain.wav"});
}

TEST(Transport, AnItemThatEndsWhileNextWaitsToBeHandledMovesOnOnce)
{
    PlaybackSession s("lateend");
    s.copy.WriteIni("Speech", "TrackChange", "1");
    const double kFirstSeconds = 5;
    std::vector<WString> files;
    for (const heard::Track& t : heard::kTracks) {
        files.push_back(s.copy.Path(t.name));
        ASSERT_TRUE(heard::WriteSweep(files.back(), files.size() == 1 ? kFirstSeconds : 20, t.base, heard::kSlope));
    }
    s.Start(files, "2");
    ASSERT_NE(s.Window(), nullptr) << s.State();
    ASSERT_EQ(s.Said(1), Texts{"one.wav"});
    size_t start = 0;
    ASSERT_TRUE(WaitUntil(10000, [&] {
        wav::Audio a = wav::Read(s.wav);
        start = heard::FirstSound(a, 0);
        return start < a.Frames();
    }));

    // Next is pressed on the keyboard while the window's thread is busy, and the first
    // item ends before that thread takes the key: the end's posted message comes before
    // the key in the queue's order, and must not move on ahead of it.
    ASSERT_TRUE(BringToFront(s.Window()));
    ASSERT_TRUE(WaitUntil(5000, [&] { return FocusOf(s.Window()) == s.Window(); }));
    WindowThreadHold hold(s.Window());
    ASSERT_TRUE(hold.Held());
    ASSERT_LT(s.Now(), start + static_cast<size_t>((kFirstSeconds - 1) * kRate)) << "the item ended too soon";
    PressKey('B');
    ASSERT_TRUE(WaitUntil(20000, [&] {
        wav::Audio a = wav::Read(s.wav);
        size_t last = heard::LastSound(a, a.Frames());
        return last > start + static_cast<size_t>((kFirstSeconds - 0.2) * kRate) && a.Frames() > last + kRate / 2;
    }));
    hold.Release();

    // One switch: the second item, announced, heard from its start, and only
    // the key's Next carried out.
    EXPECT_EQ(s.Said(1), Texts{"two.wav"});
    heard::Heard h = s.After(s.Now());
    EXPECT_EQ(h.item, 1);
    EXPECT_LT(h.position, 1.5);
    s.Elapsed();   // every message queued before it has been handled
    EXPECT_EQ(s.Commands(), (std::vector<int>{204, 209}));
    std::vector<int> items;
    for (const heard::Stretch& st : heard::Stretches(s.Played(s.Now()), start))
        if (st.item != -1) items.push_back(st.item);
    EXPECT_EQ(items, (std::vector<int>{0, 1}));
    EXPECT_TRUE(DismissDialogs(s.app->pid).empty());
}

TEST(Transport, AfterAFailedOpenTheTitleNoLongerNamesThePreviousItem)
{
    PlaybackSession s("title");
    s.copy.WriteIni("Speech", "TrackChange", "1");
    s.copy.WriteIni("Advanced", "DisableBatchDelay", "1");
    WString one = s.copy.Path("one.wav");
    ASSERT_TRUE(heard::WriteSweep(one, 30, heard::kTracks[0].base, heard::kSlope));
    WString broken = s.copy.MakeFile("notes.mp3", "not audio at all");
    WString pair = s.copy.MakeFile("pair.m3u", U8(one) + "\r\n" + U8(broken) + "\r\n");
    WString radio = s.copy.MakeFile("radio.m3u", "http://127.0.0.1:9/radio.mp3\r\n");
    s.Start({}, "2");
    ASSERT_NE(s.Window(), nullptr) << s.State();
    HWND window = s.Window();
    EXPECT_EQ(WindowTitle(window), W("Quorvelline"));

    struct Case {
        const char* what;
        WString playing;    // handed over first: its first item plays
        WString failing;    // then handed over; empty: Next onto the broken last item
        const char* box;    // the start of the message box shown, if any
    } cases[] = {
        {"Next onto an item no decoder takes", pair, WString(), nullptr},
        {"a handed-over file no decoder takes", one, broken, "Quorvelline|Cannot play file:\nnotes.mp3\n\n"},
        {"a handed-over stream that refuses", one, radio, "Quorvelline|Cannot play URL:\nhttp://127.0.0.1:9/radio.mp3"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(SendHandoff(window, 1, c.playing)) << c.what;
        EXPECT_EQ(s.SaidUntil(1, "one.wav"), Texts{"one.wav"}) << c.what;
        EXPECT_EQ(WindowTitle(window), W("Quorvelline - one.wav")) << c.what;
        if (c.failing.empty()) s.Key(kNext);
        else ASSERT_TRUE(SendHandoff(window, 1, c.failing)) << c.what;
        if (c.box) {
            std::vector<std::string> boxes = WaitAndDismissDialog(s.app->pid, 10000);
            ASSERT_EQ(boxes.size(), 1u) << c.what;
            EXPECT_EQ(boxes[0].rfind(c.box, 0), 0u) << boxes[0];
            EXPECT_TRUE(WaitUntil(3000, [&] { return DismissDialogs(s.app->pid).empty(); })) << c.what;   // closed
        }
        EXPECT_TRUE(WaitUntil(3000, [&] { return WindowTitle(window) == W("Quorvelline"); }))
            << c.what << ": " << U8(WindowTitle(window));
    }
    EXPECT_TRUE(DismissDialogs(s.app->pid).empty());
}

// An item refused while another plays (a video file with no video engine) leaves
// that other one current: its name stays in the title and the saved state.
TEST(Transport, AnItemRefusedWhileAnotherPlaysLeavesThatOneCurrent)
{
    PlaybackSession s("refused");
    s.copy.WriteIni("Speech", "TrackChange", "1");
    s.copy.WriteIni("Playback", "RememberState", "1");
    WString one = s.copy.Path("one.wav");
    ASSERT_TRUE(heard::WriteSweep(one, 30, heard::kTracks[0].base, heard::kSlope));
    WString clip = s.copy.MakeFile("clip.mkv", "not looked at");
    DeleteFileW(s.copy.Path("lib\\libmpv-2.dll").c_str());   // no video engine
    WString pair = s.copy.MakeFile("pair.m3u", U8(one) + "\r\n" + U8(clip) + "\r\n");
    s.Start({pair}, "2");
    ASSERT_NE(s.Window(), nullptr) << s.State();
    EXPECT_EQ(s.SaidUntil(1, "one.wav"), Texts{"one.wav"});
    s.Key(kNext);
    std::vector<std::string> boxes = WaitAndDismissDialog(s.app->pid, 10000);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("Quorvelline|Cannot play video file:\nclip.mkv", 0), 0u) << boxes[0];
    EXPECT_TRUE(WaitUntil(3000, [&] { return DismissDialogs(s.app->pid).empty(); }));
    EXPECT_EQ(WindowTitle(s.Window()), W("Quorvelline - one.wav"));
    Close(s.Window());
    EXPECT_EQ(WaitForExit(*s.app), 0);
    EXPECT_EQ(s.copy.ReadIni("State", "CurrentTrack"), "0");
    EXPECT_EQ(s.copy.ReadIni("State", "LastFile"), U8(one));
}

// The status bar's refresh rests while nothing plays (it woke the idle player four times
// a second); what the user does next shows in the bar as it did with the refresh
// running: the pause, the play that follows and the time going on, the volume.
TEST(Transport, TheStatusBarFollowsEveryKeyAfterItsRefreshHasRested)
{
    PlaybackSession s("statusrest");
    WString tone = s.copy.Path("tone.wav");
    wav::WriteTone(tone, 30.0, 440.0, 0.3);
    s.Start({tone}, "1");
    HWND w = s.Window();
    ASSERT_NE(w, nullptr);
    auto state = [&] {   // "Playing | 1411 kbps": the state before the bit rate
        std::string part = StatusBarPart(w, 2);
        return part.substr(0, part.find(" | "));
    };
    ASSERT_TRUE(WaitUntil(10000, [&] { return state() == "Playing"; })) << state();
    ASSERT_TRUE(BringToFront(w));
    PressKey(VK_SPACE);
    EXPECT_TRUE(WaitUntil(5000, [&] { return state() == "Paused"; })) << state();
    std::string pausedAt = StatusBarPart(w, 0);
    Sleep(1500);   // the refresh rests by now
    EXPECT_EQ(StatusBarPart(w, 0), pausedAt);
    std::string volume = StatusBarPart(w, 1);
    PressKey(VK_DOWN, true);
    EXPECT_TRUE(WaitUntil(3000, [&] { return StatusBarPart(w, 1) != volume; })) << StatusBarPart(w, 1);
    Sleep(1500);
    PressKey(VK_SPACE);
    EXPECT_TRUE(WaitUntil(3000, [&] { return state() == "Playing"; })) << state();
    double from = PlaybackSession::ClockSeconds(pausedAt);
    ASSERT_GE(from, 0) << pausedAt;
    // The time shown goes on with the sound, second by second.
    EXPECT_TRUE(WaitUntil(5000, [&] { return PlaybackSession::ClockSeconds(StatusBarPart(w, 0)) >= from + 2; }))
        << StatusBarPart(w, 0);
}
