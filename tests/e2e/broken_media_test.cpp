// Broken media through the running program: a corpus of damaged files of every format
// it opens, and broken playlists (support/make_broken_media.py), each handed to the
// program alone and followed by a good file. Each broken item is refused with its
// message, or plays what it holds and no more; the program keeps answering, and the
// good file after it is heard at the test device.
#include "gtest_win.h"
#include "midi_fixtures.h"
#include "native_process.h"
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include "e2e/support/session.h"
#include "source_path.h"

using namespace e2e;

namespace {

const char kSpeed[] = "4";
const double kGoodSeconds = 0.5;
const int kGoodItem = 1;   // the sweep of heard::kTracks[1]

struct Item {
    std::string name;
    double seconds;   // the most it may play
};

std::vector<Item> MakeCorpus(const WString& folder)
{
    std::string fixtures = TestsPath("fixtures/audio");
    CreateDirectoryW(folder.c_str(), nullptr);
    EXPECT_EQ(RunNative({"python3", TestsPath("e2e/support/make_broken_media.py"), UnixPath(folder), fixtures}), 0);
    std::vector<Item> items;
    std::istringstream lines(ReadFileBytes(folder + u"\\corpus.txt"));
    std::string line;
    while (std::getline(lines, line)) {
        size_t tab = line.find('\t');
        if (tab != std::string::npos) items.push_back({line.substr(0, tab), std::stod(line.substr(tab + 1))});
    }
    return items;
}

// The left channel of frames [from, to) of the test device's WAV (44-byte header,
// 32-bit float stereo), without reading the whole file.
wav::Audio DeviceSlice(const WString& path, size_t from, size_t to)
{
    wav::Audio a;
    a.rate = heard::kRate;
    if (to <= from) return a;
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return a;
    LARGE_INTEGER at;
    at.QuadPart = 44 + static_cast<LONGLONG>(from) * 8;
    std::vector<float> frames((to - from) * 2);
    DWORD got = 0;
    if (SetFilePointerEx(f, at, nullptr, FILE_BEGIN))
        ReadFile(f, frames.data(), static_cast<DWORD>(frames.size() * sizeof(float)), &got, nullptr);
    CloseHandle(f);
    for (size_t i = 0; i + 1 < got / sizeof(float); i += 2) a.left.push_back(frames[i]);
    return a;
}

bool IsPlaylist(const std::string& name)
{
    std::string ext = name.substr(name.rfind('.'));
    return ext == ".m3u" || ext == ".m3u8" || ext == ".pls";
}

const std::set<std::string> kReasons = {"Out of memory.", "Could not open the file.", "Unsupported sample format.",
                                        "3D sound is not available.", "Unsupported file format.",
                                        "Required codec is not available.", "Unknown error."};

class BrokenRun {
public:
    explicit BrokenRun(const char* tempoAlgorithm, const char* sincInterp = "0") : s("broken")
    {
        s.copy.WriteIni("Advanced", "TempoAlgorithm", tempoAlgorithm);
        s.copy.WriteIni("MIDI", "SincInterp", sincInterp);   // 1: MIDI files go through the MIDI opener
        s.copy.WriteIni("Advanced", "DisableBatchDelay", "1");   // a handed-over file opens at once
        s.copy.WriteIni("Speech", "TrackChange", "1");           // an item that opens says so
        s.copy.WriteIni("MIDI", "SoundFont", TestSoundFontSetting());
        s.copy.WriteIni("Playback", "BringToFront", "0");
        folder = s.copy.Path("corpus");
        items = MakeCorpus(folder);
        good = s.copy.Path("good.wav");
        heard::WriteSweep(good, kGoodSeconds, heard::kTracks[kGoodItem].base, heard::kSlope);
        s.Start({}, kSpeed);
    }

    // What handing `path` over led to: "box: TEXT", "played", or "nothing".
    struct Outcome {
        std::string what;
        double soundSeconds = 0;
    };
    Outcome Hand(const WString& path, const std::string& name, double maxSeconds)
    {
        Outcome o;
        size_t mark = s.Now(), commands = s.Commands().size(), spoken = SpokenTexts(s.speech).size();
        auto ended = [&] {
            std::vector<int> ids = s.Commands();
            for (size_t i = commands; i < ids.size(); ++i)
                if (ids[i] == 204) return true;
            return false;
        };
        EXPECT_TRUE(SendHandoff(s.Window(), 1, path)) << name << ": the program did not take the file";
        std::vector<std::string> boxes;
        DWORD limit = IsPlaylist(name) ? 1500 : 10000;
        bool settled = WaitUntil(limit, [&] {
            boxes = DismissDialogs(s.app->pid);
            return !boxes.empty() || ended() || SpokenTexts(s.speech).size() > spoken;
        });
        if (!boxes.empty()) {
            o.what = "box: " + boxes[0];
            EXPECT_EQ(boxes.size(), 1u) << name;
            EXPECT_TRUE(WaitUntil(5000, [&] { return DismissDialogs(s.app->pid).empty(); })) << name;
            EXPECT_EQ(SpokenTexts(s.speech).size(), spoken) << name << ": refused, yet announced";
            return o;
        }
        if (!settled) {
            o.what = "nothing";
            return o;
        }
        o.what = "played";
        DWORD wait = static_cast<DWORD>(maxSeconds * 1000 / std::stod(kSpeed)) + 8000;
        EXPECT_TRUE(WaitUntil(wait, ended)) << name << ": still playing after " << wait << " ms";
        // The end is posted once it was heard; a little more of the device's time
        // makes sure its last block is in the file.
        size_t endAt = s.Now();
        WaitUntil(2000, [&] { return s.Now() >= endAt + heard::kRate / 5; });
        wav::Audio a = DeviceSlice(s.wav, mark, s.Now());
        o.soundSeconds = heard::SoundSeconds(a, 0, a.Frames());
        EXPECT_TRUE(DismissDialogs(s.app->pid).empty()) << name << ": a message after it played";
        return o;
    }

    // The good file plays whole after a broken one.
    void ExpectGoodHeard(const std::string& after)
    {
        size_t mark = s.Now();
        Outcome o = Hand(good, "good.wav", kGoodSeconds);
        ASSERT_EQ(o.what, "played") << "after " << after;
        wav::Audio a = DeviceSlice(s.wav, mark, s.Now());
        double longest = 0;
        for (const heard::Stretch& st : heard::Stretches(a, 0))
            if (st.item == kGoodItem) longest = (std::max)(longest, st.Seconds());
        EXPECT_GT(longest, kGoodSeconds - 0.1) << "after " << after;
    }

    PlaybackSession s;
    WString folder, good;
    std::vector<Item> items;
};

// Hands each item over, then the good file, and checks what each did; prints what
// played for how long and which message refused which.
void PlayThrough(BrokenRun& run, const std::vector<Item>& items)
{
    ASSERT_NE(run.s.Window(), nullptr) << run.s.State();
    std::map<std::string, std::vector<std::string>> played, refused;   // for the record: what did which
    for (const Item& item : items) {
        WString path = run.folder + u"\\" + W(item.name);
        BrokenRun::Outcome o = run.Hand(path, item.name, item.seconds);
        if (o.what.rfind("box: ", 0) == 0) {
            std::string text = o.what.substr(5);
            std::string head = "Quorvelline|Cannot play file:\n";
            // Opened, but no tempo stream takes it (too many channels).
            if (text == "Quorvelline|Failed to create tempo stream.") {
                refused[text].push_back(item.name);
            } else {
                ASSERT_EQ(text.rfind(head, 0), 0u) << item.name << ": " << text;
                size_t blank = text.find("\n\n", head.size());
                ASSERT_NE(blank, std::string::npos) << item.name << ": " << text;
                // A playlist's message names the item inside it that failed.
                if (!IsPlaylist(item.name)) {
                    EXPECT_EQ(text.substr(head.size(), blank - head.size()), item.name);
                }
                EXPECT_EQ(kReasons.count(text.substr(blank + 2)), 1u) << item.name << ": " << text;
                refused[text.substr(blank + 2)].push_back(item.name);
            }
        } else if (o.what == "played") {
            EXPECT_GT(o.soundSeconds, 0.05) << item.name << ": reported as playing, but nothing was heard";
            EXPECT_LE(o.soundSeconds, item.seconds + 0.15) << item.name << ": played longer than it is";
            played[item.name].push_back(std::to_string(o.soundSeconds));
        } else {
            // Only a playlist may lead to nothing: no entry, or several that all fail.
            EXPECT_TRUE(IsPlaylist(item.name)) << item.name << ": neither refused nor played";
        }
        ASSERT_TRUE(IsRunning(*run.s.app)) << item.name << ": the program ended";
        run.ExpectGoodHeard(item.name);
        if (::testing::Test::HasFatalFailure()) return;
    }
    for (const auto& p : played) std::cout << "played " << p.second[0] << " s: " << p.first << "\n";
    for (const auto& r : refused) {
        std::cout << r.first << ":";
        for (const std::string& name : r.second) std::cout << " " << name;
        std::cout << "\n";
    }
}

}  // namespace

TEST(BrokenMedia, EachBrokenFileIsRefusedOrPlaysWhatItHoldsAndTheNextGoodFilePlays)
{
    BrokenRun run("0");
    ASSERT_GT(run.items.size(), 100u);
    PlayThrough(run, run.items);
}

// The other two tempo engines take what SoundTouch refuses, or fall back to it: the
// unusual formats and a few damaged files through each.
TEST(BrokenMedia, TheOtherTempoEnginesTakeUnusualAndDamagedFilesAsWell)
{
    const std::set<std::string> names = {"channels20.wav", "channels32.wav", "other-dsf.midi", "other-dff.dsf",
                                         "huge1.wav",      "garbage.wav",    "cut-third.mp3",  "huge1.aac"};
    for (const char* algorithm : {"1", "2"}) {
        SCOPED_TRACE(std::string("tempo algorithm ") + algorithm);
        BrokenRun run(algorithm);
        std::vector<Item> items;
        for (const Item& item : run.items)
            if (names.count(item.name)) items.push_back(item);
        ASSERT_EQ(items.size(), names.size());
        PlayThrough(run, items);
    }
}

// With sinc interpolation on, MIDI files go through the MIDI opener instead of the
// generic one: the damaged songs, and a DSD file named as a song, through it.
TEST(BrokenMedia, TheMidiOpenerRefusesOrPlaysDamagedSongs)
{
    const std::set<std::string> names = {"huge1.mid", "huge2.mid", "huge1.midi", "huge2.midi", "garbage.mid",
                                         "cut-third.mid", "cut-most.midi", "other-dsf.midi", "other-midi.mid"};
    BrokenRun run("0", "1");
    std::vector<Item> items;
    for (const Item& item : run.items)
        if (names.count(item.name)) items.push_back(item);
    ASSERT_EQ(items.size(), names.size());
    PlayThrough(run, items);
}
