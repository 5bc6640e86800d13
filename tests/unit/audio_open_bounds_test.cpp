// What opening a file costs the audio library: a long file no more memory than a
// short one, and small damaged files that claim huge sizes neither hang, abort nor
// balloon it, and what the readers keep of damaged tags. Memory is the process's peak
// resident size while a file is opened.
#include "gtest_win.h"
#define NOMINMAX
#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include <malloc.h>
#include "platform/audio/core/bass.h"
#include "platform/audio/core/bass_tags.h"
#include "platform/audio/midi/bassmidi.h"
#include "native_process.h"
#include "unit/support/run_folder.h"

namespace {

using Bytes = std::string;
const DWORD kDecode = BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT;

RunFolder g_tempDir("/tmp/qaudio-bounds-XXXXXX");
std::string TempDir() { return g_tempDir.Path(); }

void WriteFile(const std::string& unixPath, const Bytes& bytes) {
    FILE* f = fopen(unixPath.c_str(), "wb");
    ASSERT_NE(f, nullptr) << unixPath;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// A field of /proc/self/status in kB ("VmRSS:", "VmHWM:").
long StatusKb(const char* field) {
    FILE* f = fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    while (fgets(line, sizeof line, f))
        if (strncmp(line, field, strlen(field)) == 0) kb = atol(line + strlen(field));
    fclose(f);
    return kb;
}

// How far the resident size rose above where it stood while `run` ran, in kB.
long PeakKb(const std::function<void()>& run) {
    FILE* f = fopen("/proc/self/clear_refs", "w");   // "5" starts the peak again from now
    if (!f) return -1;
    fputs("5", f);
    fclose(f);
    long before = StatusKb("VmRSS:");
    run();
    return StatusKb("VmHWM:") - before;
}

// Runs an open on a thread of its own, so that one that never returns fails the test
// instead of stopping it.
struct Opened {
    bool returned = false;
    HSTREAM handle = 0;
    int error = 0;
};
struct OpenJob {
    std::function<HSTREAM()> open;
    HSTREAM handle = 0;
    int error = 0;
};
DWORD WINAPI RunOpenJob(void* p) {
    OpenJob* job = static_cast<OpenJob*>(p);
    job->handle = job->open();
    job->error = BASS_ErrorGetCode();
    return 0;
}
Opened OpenWithin(const std::function<HSTREAM()>& open, DWORD timeoutMs = 20000) {
    OpenJob* job = new OpenJob{open};   // left behind on purpose when the open hangs
    HANDLE thread = CreateThread(nullptr, 0, RunOpenJob, job, 0, nullptr);
    Opened out;
    if (!thread) return out;
    out.returned = WaitForSingleObject(thread, timeoutMs) == WAIT_OBJECT_0;
    CloseHandle(thread);
    if (out.returned) {
        out.handle = job->handle;
        out.error = job->error;
        delete job;
    }
    return out;
}

std::vector<float> Read(HSTREAM h, double seconds) {
    BASS_CHANNELINFO info = {};
    BASS_ChannelGetInfo(h, &info);
    std::vector<float> out((size_t)(seconds * info.freq) * info.chans);
    DWORD got = BASS_ChannelGetData(h, out.data(), (DWORD)(out.size() * 4) | BASS_DATA_FLOAT);
    out.resize(got == (DWORD)-1 ? 0 : got / 4);
    return out;
}

void Le32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; i++) b += (char)(v >> (8 * i));
}
void Be32(Bytes& b, uint32_t v) {
    for (int i = 3; i >= 0; i--) b += (char)(v >> (8 * i));
}

// One note for 0.25 s at 120 beats a minute and 96 ticks a beat.
Bytes SmallMidi() {
    return Bytes("MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\0\x0c\0\x90\x3c\x64\x30\x80\x3c\0\0\xff\x2f\0", 34);
}

// A RIFF MIDI file with a chunk of `junkLength` bytes (only 4 of them there) before its data.
Bytes RiffMidi(uint32_t junkLength) {
    Bytes smf = SmallMidi(), body = "RMIDJUNK";
    Le32(body, junkLength);
    body += "junk";
    body += "data";
    Le32(body, (uint32_t)smf.size());
    body += smf;
    Bytes f = "RIFF";
    Le32(f, (uint32_t)body.size());
    return f + body;
}

// The slowest tempo, one tick a beat, and 60000 notes each the longest delta apart:
// its true length, some 2.7e14 seconds, is past what a 64-bit count of frames holds.
Bytes SlowestMidi() {
    Bytes t("\0\xff\x51\x03\xff\xff\xff\0\x90\x3c\x64", 11);
    for (int i = 0; i < 60000; i++) {
        t += "\xff\xff\xff\x7f\x3c";
        t += (char)(i & 1 ? 100 : 0);
    }
    t += Bytes("\0\xff\x2f\0", 4);
    Bytes f("MThd\0\0\0\6\0\0\0\1\0\1MTrk", 18);
    Be32(f, (uint32_t)t.size());
    return f + t;
}

// The format chunk of 16-bit mono at 8000 Hz.
Bytes MonoFmtChunk() {
    Bytes fmt = "fmt ";
    Le32(fmt, 16);
    fmt += Bytes("\1\0\1\0", 4);
    Le32(fmt, 8000);
    Le32(fmt, 16000);
    fmt += Bytes("\2\0\20\0", 4);
    return fmt;
}

// A 16-bit mono WAV with an INFO list before its samples. Damaged, the list claims
// near 4 GB and holds an item with no id, whose length runs far past the file,
// and then a name item claiming 1.8 GB: a reader that cannot skip past the end reads
// on into that item and reserves (and clears) what it claims.
Bytes WavWithInfo(bool damaged) {
    Bytes fmt = MonoFmtChunk();
    Bytes info = "INFO";
    if (damaged) {
        info += Bytes(4, '\0');
        Le32(info, 0x06400000);
    }
    info += "IART";
    Le32(info, damaged ? 0x6C000000u : 2);
    info += Bytes("A\0", 2);
    Bytes list = "LIST";
    Le32(list, damaged ? 0xF9000000u : (uint32_t)info.size());
    Bytes data = "data";
    Le32(data, 1600);
    Bytes body = "WAVE" + fmt + list + info + data + Bytes(1600, '\0');
    Bytes f = "RIFF";
    Le32(f, (uint32_t)body.size());
    return f + body;
}

// A WAV whose INFO list claims near 4 GiB and holds an item claiming 1.2 GB, in a file
// of 100 bytes: FFmpeg's reader once reserved and cleared all of it before it found
// the file's end.
Bytes WavWithHugeInfoItem() {
    Bytes fmt = MonoFmtChunk();
    Bytes list = "LIST";
    Le32(list, 0xFFFFFFCEu);
    list += "INFOINAM";
    Le32(list, 0x4D054100u);
    Bytes body = "WAVE" + fmt + list + Bytes(40, '\0');
    Bytes f = "RIFF";
    Le32(f, (uint32_t)body.size());
    return f + body;
}

uint32_t OggCrc(const Bytes& page) {
    uint32_t crc = 0;
    for (unsigned char byte : page) {
        crc ^= (uint32_t)byte << 24;
        for (int i = 0; i < 8; i++) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// The Ogg FLAC file with its second page (the comment packet) replaced by one page
// holding `packet`, its checksum made right.
Bytes WithCommentPacket(const Bytes& ogg, const Bytes& packet) {
    size_t second = 27 + (unsigned char)ogg[26] + (unsigned char)ogg[27];   // the first page holds one segment
    size_t segments = (unsigned char)ogg[second + 26], total = 0;
    for (size_t i = 0; i < segments; i++) total += (unsigned char)ogg[second + 27 + i];
    Bytes page = ogg.substr(second, 26);
    page += (char)1;
    page += (char)packet.size();
    page += packet;
    for (int i = 22; i < 26; i++) page[i] = 0;
    uint32_t crc = OggCrc(page);
    for (int i = 0; i < 4; i++) page[22 + i] = (char)(crc >> (8 * i));
    return ogg.substr(0, second) + page + ogg.substr(second + 27 + segments + total);
}

// An ID3v2.4 tag with one title frame whose header states `declared` bytes after it.
Bytes Id3Tag(uint32_t declared) {
    Bytes frame("TIT2\0\0\0\6\0\0\3Title", 16);
    Bytes tag("ID3\4\0\0", 6);
    for (int i = 3; i >= 0; i--) tag += (char)((declared >> (7 * i)) & 0x7f);
    return tag + frame;
}

std::string Ffmpeg(const std::string& name, const std::vector<std::string>& args) {
    std::string path = TempDir() + "/" + name;
    std::vector<std::string> all = {"ffmpeg", "-v", "error", "-y"};
    all.insert(all.end(), args.begin(), args.end());
    all.push_back(path);
    EXPECT_EQ(RunNative(all), 0) << name;
    return path;
}

class AudioOpenBounds : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // One allocator policy for every open, so that peaks compare: blocks from
        // 256 kB up are mapped while they live and returned when freed, whichever
        // thread asks, rather than kept or not by the allocator's own history.
        mallopt(M_ARENA_MAX, 1);
        mallopt(M_MMAP_THRESHOLD, 256 << 10);
        SetEnvironmentVariableA("QUORVELLINE_AUDIO_DEVICES", nullptr);
        ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
        for (const char* name : {"bassflac.dll", "bassmidi.dll"}) {
            std::string path = TempDir() + "/" + name;
            WriteFile(path, std::string("QUORVELLINE-ADDON ") + name + "\n");
            ASSERT_TRUE(BASS_PluginLoad(path.c_str(), 0)) << name;
        }
        const char* env = getenv("QUORVELLINE_SOUNDFONT");
        std::string sf = env && *env ? env : "/usr/share/sounds/sf2/TimGM6mb.sf2";
        font_ = BASS_MIDI_FontInit(sf.c_str(), 0);
        ASSERT_TRUE(font_) << sf;
        BASS_MIDI_FONT entry = {font_, -1, 0};
        ASSERT_TRUE(BASS_MIDI_StreamSetFonts(0, &entry, 1));
    }
    static void TearDownTestSuite() {
        BASS_MIDI_FontFree(font_);
        BASS_Free();
        RunNative({"rm", "-rf", TempDir()});   // the two-hour file is large
    }
    void SetUp() override {
        if (PeakKb([] {}) < 0) GTEST_SKIP() << "no peak resident size to read here";
    }
    static HSOUNDFONT font_;
};
HSOUNDFONT AudioOpenBounds::font_ = 0;

}  // namespace

// A two-hour MP3 is opened, read and seeked with what a three-minute one takes.
TEST_F(AudioOpenBounds, ALongFileOpensInTheMemoryOfAShortOne) {
    std::string song = Ffmpeg("three-minutes.mp3", {"-f", "lavfi", "-i", "sine=frequency=441:duration=180", "-ac", "1",
                                                    "-c:a", "libmp3lame", "-b:a", "64k"});
    std::string book = Ffmpeg("two-hours.mp3", {"-stream_loop", "39", "-i", song, "-c", "copy"});
    auto openReadAndSeek = [](const std::string& path, double* seconds) {
        HSTREAM h = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, kDecode);
        ASSERT_TRUE(h) << path << ": " << BASS_ErrorGetCode();
        QWORD length = BASS_ChannelGetLength(h, BASS_POS_BYTE);
        *seconds = BASS_ChannelBytes2Seconds(h, length);
        EXPECT_FALSE(Read(h, 1.0).empty());
        EXPECT_TRUE(BASS_ChannelSetPosition(h, length / 2, BASS_POS_BYTE));
        EXPECT_FALSE(Read(h, 1.0).empty());
        BASS_StreamFree(h);
    };
    double songSeconds = 0, bookSeconds = 0;
    openReadAndSeek(song, &songSeconds);   // what every open shares is in place from here on
    long songKb = PeakKb([&] { openReadAndSeek(song, &songSeconds); });
    long bookKb = PeakKb([&] { openReadAndSeek(book, &bookSeconds); });
    EXPECT_NEAR(songSeconds, 180, 1);
    EXPECT_NEAR(bookSeconds, 7200, 10);
    EXPECT_LT(bookKb - songKb, 3 * 1024) << "three minutes: " << songKb << " kB, two hours: " << bookKb << " kB";
}

// Small files whose sizes, lengths or times are damaged: each open returns, and the
// stream, when there is one, plays within its length, costing no more than a sound
// file of its kind.
TEST_F(AudioOpenBounds, SmallDamagedFilesAreRefusedOrPlayedWithinTheirLength) {
    std::string oggPath = Ffmpeg("tone.oga", {"-f", "lavfi", "-i", "sine=frequency=441:duration=1", "-ac", "1",
                                              "-c:a", "flac", "-f", "ogg"});
    Bytes ogg = ReadAll(oggPath);
    ASSERT_GT(ogg.size(), 200u);
    std::string mp3Path = Ffmpeg("tone.mp3", {"-f", "lavfi", "-i", "sine=frequency=441:duration=0.2", "-ac", "1",
                                              "-ar", "22050", "-b:a", "32k", "-c:a", "libmp3lame", "-id3v2_version", "0",
                                              "-write_xing", "0"});
    Bytes mp3 = ReadAll(mp3Path);
    ASSERT_FALSE(mp3.empty());
    Bytes frames(600, '\0');   // padding that belongs to the tag, then the audio
    struct Case {
        const char* what;
        Bytes damaged, sound;
        bool fromMemory;
        bool refused;   // as it must be; otherwise it may play
    } cases[] = {
        {"RIFF MIDI with a chunk of near 4 GiB", RiffMidi(0xFFFFFFF8u), RiffMidi(4), false, true},
        {"Ogg FLAC comment packet of 1 byte", WithCommentPacket(ogg, Bytes("\x04", 1)), ogg, false, false},
        {"Ogg FLAC comment packet of 2 bytes", WithCommentPacket(ogg, Bytes("\x84\0", 2)), ogg, false, false},
        {"Ogg FLAC comment packet of 3 bytes", WithCommentPacket(ogg, Bytes("\x84\0\0", 3)), ogg, false, false},
        {"MIDI of the slowest tempo and longest deltas", SlowestMidi(), SmallMidi(), false, false},
        {"ID3v2 tag claiming 256 MB (file)", Id3Tag(0x0FFFFFFF) + frames + mp3, Id3Tag(616) + frames + mp3, false, false},
        {"ID3v2 tag claiming 256 MB (memory)", Id3Tag(0x0FFFFFFF) + frames + mp3, Id3Tag(616) + frames + mp3, true, false},
        {"WAV INFO list past the end (memory)", WavWithInfo(true), WavWithInfo(false), true, false},
        {"WAV INFO list past the end (file)", WavWithInfo(true), WavWithInfo(false), false, false},
        {"WAV INFO item claiming 1.2 GB (memory)", WavWithHugeInfoItem(), WavWithInfo(false), true, true},
        {"WAV INFO item claiming 1.2 GB (file)", WavWithHugeInfoItem(), WavWithInfo(false), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string damagedPath = TempDir() + "/damaged", soundPath = TempDir() + "/sound";
        WriteFile(damagedPath, c.damaged);
        WriteFile(soundPath, c.sound);
        auto open = [&](const std::string& path, const Bytes& bytes, Opened* out) {
            *out = OpenWithin([&] {
                if (c.fromMemory) return BASS_StreamCreateFile(TRUE, bytes.data(), 0, bytes.size(), kDecode);
                return BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, kDecode);
            });
        };
        Opened sound, damaged, measured;
        open(soundPath, c.sound, &sound);
        ASSERT_TRUE(sound.handle) << sound.error;
        BASS_StreamFree(sound.handle);
        open(damagedPath, c.damaged, &damaged);
        ASSERT_TRUE(damaged.returned) << "the open never returned";
        // Measured without a SoundFont, so that a MIDI file is read and parsed, and
        // then refused before a synthesiser loads the font's samples: that costs
        // the same for any file, and its cost varies from one load to the next.
        BASS_MIDI_StreamSetFonts(0, nullptr, 0);
        long soundKb = PeakKb([&] { open(soundPath, c.sound, &measured); });
        BASS_StreamFree(measured.handle);
        long damagedKb = PeakKb([&] { open(damagedPath, c.damaged, &measured); });
        BASS_StreamFree(measured.handle);
        BASS_MIDI_FONT entry = {font_, -1, 0};
        BASS_MIDI_StreamSetFonts(0, &entry, 1);
        EXPECT_LT(damagedKb - soundKb, 4 * 1024) << "sound file: " << soundKb << " kB, damaged: " << damagedKb << " kB";
        if (c.refused) {
            EXPECT_EQ(damaged.handle, 0u);
            EXPECT_EQ(damaged.error, BASS_ERROR_FILEFORM);
        }
        if (!damaged.handle) continue;
        QWORD length = BASS_ChannelGetLength(damaged.handle, BASS_POS_BYTE);
        ASSERT_NE(length, (QWORD)-1);
        EXPECT_GT(BASS_ChannelBytes2Seconds(damaged.handle, length), 0.0);
        std::vector<float> start = Read(damaged.handle, 1.0);
        EXPECT_LE(start.size() * 4, length);
        EXPECT_EQ(BASS_ChannelGetPosition(damaged.handle, BASS_POS_BYTE), start.size() * 4);
        QWORD middle = length / 2 / 8 * 8;
        EXPECT_TRUE(BASS_ChannelSetPosition(damaged.handle, middle, BASS_POS_BYTE));
        std::vector<float> later = Read(damaged.handle, 0.1);
        EXPECT_LE(middle + later.size() * 4, length);
        EXPECT_TRUE(BASS_StreamFree(damaged.handle));
    }
}

// The ID3v2 block of a tag that claims more than the file holds keeps what is there
// and says so in its header, so that a reader walking its frames by the header stays
// inside it. (The decoder refuses such a file; the tag reader stands on its own.)
TEST_F(AudioOpenBounds, ATagClaimingMoreThanTheFileHoldsKeepsWhatIsThere) {
    Bytes file = Id3Tag(0x0FFFFFFF) + Bytes(600, '\0') + Bytes(1000, '\x55');
    std::string path = TempDir() + "/claims.mp3";
    WriteFile(path, file);
    for (bool fromMemory : {true, false}) {
        SCOPED_TRACE(fromMemory ? "from memory" : "from the file");
        bass::TagBlocks tags;
        long kb = PeakKb([&] {
            if (fromMemory) tags.ReadFromMemory(reinterpret_cast<const unsigned char*>(file.data()), file.size());
            else tags.ReadFromFile(path);
        });
        EXPECT_LT(kb, 1024);
        const unsigned char* tag = reinterpret_cast<const unsigned char*>(tags.Get(BASS_TAG_ID3V2));
        ASSERT_NE(tag, nullptr);
        EXPECT_EQ(memcmp(tag, "ID3\4\0", 5), 0);
        uint32_t stated = (tag[6] & 0x7f) << 21 | (tag[7] & 0x7f) << 14 | (tag[8] & 0x7f) << 7 | (tag[9] & 0x7f);
        EXPECT_EQ(stated + 10, file.size());
        EXPECT_EQ(memcmp(tag + 10, "TIT2", 4), 0);   // the frames that are there are kept
        EXPECT_EQ(tag[file.size() - 1], 0x55);
    }
}

// An INFO item whose id is not four letters (a NUL in it would end the list block
// there, hiding every item after it) is left out; the items around it are kept.
TEST_F(AudioOpenBounds, InfoItemsWithoutANameAreLeftOut) {
    Bytes info = "INFO";
    info += Bytes("\0\0\0\0", 4);
    Le32(info, 4);
    info += "junk";
    info += "INAM";
    Le32(info, 6);
    info += Bytes("Title\0", 6);
    Bytes list = "LIST";
    Le32(list, (uint32_t)info.size());
    Bytes body = "WAVE" + list + info;
    Bytes file = "RIFF";
    Le32(file, (uint32_t)body.size());
    file += body;
    bass::TagBlocks tags;
    tags.ReadFromMemory(reinterpret_cast<const unsigned char*>(file.data()), file.size());
    const char* block = tags.Get(BASS_TAG_RIFF_INFO);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string(block), "INAM=Title");
    EXPECT_EQ(block[strlen(block) + 1], '\0');   // and the list ends after it
}

// An APE text item holding several values (APE separates them with NULs) keeps its
// first value: the NULs would otherwise put strings without a name into the list
// block, or end it early and hide the items after it.
TEST_F(AudioOpenBounds, ApeItemsWithSeveralValuesKeepTheirFirst) {
    struct Case {
        const char* what;
        Bytes value, kept;
    } cases[] = {
        {"two values", Bytes("A\0B", 3), "A"},
        {"an empty value between", Bytes("A\0\0B", 4), "A"},
        {"an empty first value", Bytes("\0B", 2), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes items;
        auto item = [&](const Bytes& key, const Bytes& value) {
            Le32(items, (uint32_t)value.size());
            Le32(items, 0);   // a text item
            items += key + Bytes(1, '\0') + value;
        };
        item("Artist", c.value);
        item("Title", "T");
        Bytes file = Bytes(256, '\x55') + items + "APETAGEX";
        Le32(file, 2000);
        Le32(file, (uint32_t)items.size() + 32);
        Le32(file, 2);
        file += Bytes(12, '\0');
        bass::TagBlocks tags;
        tags.ReadFromMemory(reinterpret_cast<const unsigned char*>(file.data()), file.size());
        const char* block = tags.Get(BASS_TAG_APE);
        ASSERT_NE(block, nullptr);
        std::vector<std::string> strings;
        for (const char* p = block; *p; p += strlen(p) + 1) strings.push_back(p);
        EXPECT_EQ(strings, (std::vector<std::string>{"Artist=" + c.kept, "Title=T"}));
    }
}

// A Vorbis comment that is not NAME=value (no '=' before its end or its first NUL) is
// left out, so that every string of the list block has a name; the comments around it
// are kept.
TEST_F(AudioOpenBounds, VorbisCommentsWithoutANameAreLeftOut) {
    auto body = [](const std::vector<Bytes>& entries) {
        Bytes b;
        Le32(b, 6);
        b += "vendor";
        Le32(b, (uint32_t)entries.size());
        for (const Bytes& e : entries) {
            Le32(b, (uint32_t)e.size());
            b += e;
        }
        return b;
    };
    struct Case {
        const char* what;
        std::vector<Bytes> entries;
        Bytes block;
    } cases[] = {
        {"a word between", {"TITLE=A", "junk", "ARTIST=B"}, Bytes("TITLE=A\0ARTIST=B\0\0", 18)},
        {"an empty one", {"TITLE=A", "", "ARTIST=B"}, Bytes("TITLE=A\0ARTIST=B\0\0", 18)},
        {"the '=' after a NUL", {Bytes("CHAPTER001\0=1", 13), "TITLE=A"}, Bytes("TITLE=A\0\0", 9)},
        {"a value cut at its NUL", {Bytes("TITLE=A\0B", 9)}, Bytes("TITLE=A\0\0", 9)},
        {"nothing named", {"junk"}, Bytes()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(bass::ParseVorbisCommentBody(body(c.entries)), c.block);
    }
}
