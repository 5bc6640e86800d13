// A program run for the playback tests: a portable copy started on test audio
// devices with the speech transcript and the command trace (or reopening an item as
// after a restart), keys sent as the
// user presses them, the announcements each key gave, and what a device played
// before and after a key.
// Include it after gtest_win.h.
#pragma once
#include "e2e/support/heard.h"
#include "e2e/support/driver.h"
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace e2e {

using Texts = std::vector<std::string>;

// A key as the user presses it, and the command it gives.
struct Keystroke {
    WORD key;
    bool ctrl;
    bool shift;
    int command;
};

// The three sweeps of heard::kTracks in the copy's folder, in playlist order.
inline std::vector<WString> MakeSweeps(const PortableCopy& copy, double seconds = 45, double slope = heard::kSlope)
{
    std::vector<WString> files;
    for (const heard::Track& t : heard::kTracks) {
        files.push_back(copy.Path(t.name));
        EXPECT_TRUE(heard::WriteSweep(files.back(), seconds, t.base, slope));
    }
    return files;
}

class PlaybackSession {
public:
    explicit PlaybackSession(const std::string& name)
        : copy(name), wav(copy.Path("device.wav")), speech(copy.Path("speech.txt")), trace(copy.Path("trace.txt"))
    {
    }
    ~PlaybackSession()
    {
        if (app && app->window) {
            DismissDialogs(app->pid);
            Close(app->window);
            WaitForExit(*app);
        }
    }
    // The test device `wav` (and more devices after it, "Name=UNIXPATH;..."),
    // playing `speed` times faster than real time.
    void Start(const std::vector<WString>& args, const std::string& speed, const std::string& moreDevices = "")
    {
        StartOptions options;
        options.args = args;
        options.env["QUORVELLINE_AUDIO_DEVICES"] = "Speakers=" + UnixPath(wav) + moreDevices;
        options.env["QUORVELLINE_AUDIO_SPEED"] = speed;
        options.env["QUORVELLINE_COMMAND_TRACE"] = U8(trace);
        SpeechEnv(options, speech);
        app.reset(new App(e2e::Start(copy, options)));
    }
    // A key of the copy's settings file, written before the start.
    void Setting(const std::string& section, const std::string& key, const std::string& value)
    {
        copy.WriteIni(section, key, value);
    }
    // Started as after a restart with the playback state remembered: the program
    // reopens `item` by itself, with no file on its command line.
    void Reopen(const WString& item, const std::string& speed)
    {
        Setting("Playback", "RememberState", "1");
        Setting("State", "TrackCount", "1");
        Setting("State", "CurrentTrack", "0");
        Setting("Playlist", "Track0", U8(item));
        Start({}, speed);
    }
    // The test device writes its file from the moment the audio library starts.
    bool DeviceWorks() const
    {
        return WaitUntil(5000, [&] { return PathExists(wav); });
    }
    HWND Window() const { return app ? app->window : nullptr; }
    // For a failed start: whether the program is still running, or its exit code.
    std::string State() const
    {
        if (!app || !app->process) return "not started";
        DWORD code = 0;
        if (!GetExitCodeProcess(app->process, &code)) return "unknown";
        return code == STILL_ACTIVE ? "running without a window" : "exited with " + std::to_string(code);
    }

    // The announcements since the last call, once there are at least `count`
    // (waiting up to 5 s for them); texts with ", " count as the several
    // announcements they were joined from.
    Texts Said(size_t count) { return SaidUntil(count, ""); }
    // The same, once `text` is among them too.
    Texts SaidUntil(size_t count, const std::string& text)
    {
        Texts texts;
        size_t lines = seenLines_;
        WaitUntil(5000, [&] {
            texts.clear();
            // Whole lines only: the program may be writing the last one.
            std::string all = ReadFileBytes(speech);
            all.resize(all.rfind('\n') == std::string::npos ? 0 : all.rfind('\n') + 1);
            lines = 0;
            for (size_t start = 0, end; (end = all.find('\n', start)) != std::string::npos; start = end + 1, ++lines) {
                if (lines < seenLines_) continue;
                std::string line = all.substr(start, end - start);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                if (line.compare(0, 6, "SPEAK\t") != 0 || line.size() < 8) continue;
                // Announcements queued together are delivered joined by ", ".
                for (size_t from = 8, comma;; from = comma + 2) {
                    comma = line.find(", ", from);
                    texts.push_back(line.substr(from, comma == std::string::npos ? comma : comma - from));
                    if (comma == std::string::npos) break;
                }
            }
            if (texts.size() < count) return false;
            return text.empty() || std::find(texts.begin(), texts.end(), text) != texts.end();
        });
        seenLines_ = lines;
        return texts;
    }
    // Presses the key on the keyboard, with the window in front and the focus in it, and
    // waits until the key's command shows in the command trace.
    void Key(Keystroke k)
    {
        size_t before = Commands().size();
        EXPECT_TRUE(PressKeyOn(Window(), k.key, k.ctrl, k.shift)) << "key " << k.key << " found no focus";
        bool carried = WaitUntil(10000, [&] {
            std::vector<int> ids = Commands();
            for (size_t i = before; i < ids.size(); ++i)
                if (ids[i] == k.command) return true;
            return false;
        });
        EXPECT_TRUE(carried) << "key " << k.key << " gave no command " << k.command;
    }
    Texts Press(Keystroke k, size_t announcements)
    {
        Key(k);
        return Said(announcements);
    }
    // The last announcement once `text` is among those since the last call, or
    // "(nothing said)" when none came in time.
    std::string LastSaid(const std::string& text)
    {
        Texts texts = SaidUntil(1, text);
        return texts.empty() ? "(nothing said)" : texts.back();
    }
    // A key whose announcement may come among others (items that end meanwhile).
    Texts PressUntil(Keystroke k, const std::string& text)
    {
        Key(k);
        return SaidUntil(1, text);
    }
    // Ctrl+Shift+E: the elapsed time as spoken, in seconds (-1 when nothing was said).
    // Also tells that every key sent before it has been carried out.
    double Elapsed()
    {
        Texts t = Press({'E', true, true, 209}, 1);
        return t.size() == 1 ? ClockSeconds(t[0]) : -1;
    }
    static double ClockSeconds(const std::string& text)
    {
        int a = 0, b = 0, c = 0;
        if (sscanf(text.c_str(), "%d:%d:%d", &a, &b, &c) == 3) return a * 3600 + b * 60 + c;
        if (sscanf(text.c_str(), "%d:%d", &a, &b) == 2) return a * 60 + b;
        return -1;
    }

    size_t Now() const { return heard::DeviceFrames(wav); }
    // Waits until the device has played more than `seconds` of sound in all; false
    // when it has not within `timeoutMs`.
    bool HeardMoreThan(double seconds, DWORD timeoutMs) const
    {
        return WaitUntil(timeoutMs, [&] {
            wav::Audio a = wav::Read(wav);
            return heard::SoundSeconds(a, 0, a.Frames()) > seconds;
        });
    }
    // The device writes silence from the program's start on, before any item plays:
    // waits until it has played sound, and returns the first frame of it (or the
    // frames written so far after 20 s without sound).
    size_t FirstHeard() const
    {
        size_t first = 0;
        WaitUntil(20000, [&] {
            wav::Audio a = wav::Read(wav);
            first = heard::FirstSound(a, 0);
            return first < a.Frames();
        });
        return first;
    }
    // Waits until the device has written `frames` frames, and reads what it played.
    wav::Audio Played(size_t frames) const
    {
        WaitUntil(20000, [&] { return Now() >= frames; });
        return wav::Read(wav);
    }
    // What played just before frame `mark`, and from `kSettle` after it.
    heard::Heard Before(size_t mark) const
    {
        return heard::Measure(Played(mark), mark - heard::kWindow);
    }
    heard::Heard After(size_t mark) const
    {
        size_t from = mark + heard::kSettle;
        return heard::Measure(Played(from + heard::kWindow), from);
    }
    // The ids of the commands carried out so far.
    std::vector<int> Commands() const
    {
        std::vector<int> ids;
        for (const std::string& line : ReadLines(trace))
            if (!line.empty()) ids.push_back(std::stoi(line));
        return ids;
    }

    PortableCopy copy;
    WString wav, speech, trace;
    std::unique_ptr<App> app;

private:
    size_t seenLines_ = 0;
};

// Whether `text` was among the announcements since the last check (waiting for it).
inline bool Spoke(PlaybackSession& s, const std::string& text)
{
    Texts said = s.SaidUntil(1, text);
    return std::find(said.begin(), said.end(), text) != said.end();
}

// The log's word on the tempo processor asked for: its line when that processor could
// not start and SoundTouch, which most measures cannot tell from it, played instead;
// "no log" when the program wrote none (delete the log before the start); empty when
// the processor asked for is the one that played.
inline std::string TempoFallBack()
{
    std::vector<std::string> lines = ReadLines(LogPath());
    if (lines.empty()) return "no log";
    for (const std::string& line : lines)
        if (line.find("[Tempo]") != std::string::npos) return line;
    return std::string();
}

// Whether the device plays a steady tone of `hz` after frame `from` (waiting up to 20 s).
inline bool HeardTone(PlaybackSession& s, size_t from, double hz = 440.0)
{
    return WaitUntil(20000, [&] {
        wav::Audio a = wav::Read(s.wav);
        if (a.Frames() < from + 44100) return false;
        size_t at = a.Frames() - 22050;
        return std::fabs(heard::Frequency(a, at, 22050) - hz) < 10.0 && heard::Level(a, at, 22050) > 0.05;
    });
}

}  // namespace e2e
