// MIDI streams and SoundFonts: a custom stream over the MIDI renderer, the font
// table and the default fonts, and the opener that lets BASS_StreamCreateFile
// play MIDI files once the MIDI add-on is loaded.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "platform/audio/midi/midi_renderer.h"
#include "platform/audio/midi/midi_song.h"
#include "platform/audio/core/bass_extend.h"
#include "platform/audio/midi/bassmidi.h"
#include "platform/audio/midi/midi_stream.h"

namespace {

std::mutex g_lock;   // the font table and the defaults
std::map<HSOUNDFONT, std::string> g_fonts;   // handle -> Unix path
std::vector<BASS_MIDI_FONT> g_defaults;
DWORD g_nextFont = 0x7D000001;

struct MidiStream {
    std::unique_ptr<MidiRenderer> renderer;
};

DWORD Read(void* impl, float* buffer, DWORD bytes) {
    MidiStream* m = (MidiStream*)impl;
    size_t want = bytes / 8;
    size_t got = m->renderer->Render(buffer, want);
    DWORD result = (DWORD)(got * 8);
    if (got < want) result |= BASS_STREAMPROC_END;
    return result;
}
QWORD GetLength(void* impl) { return (QWORD)((MidiStream*)impl)->renderer->Length() * 8; }
bool SetPosition(void* impl, QWORD pos, DWORD) {
    MidiStream* m = (MidiStream*)impl;
    if ((int64_t)(pos / 8) > m->renderer->Length()) {
        BassSetError(BASS_ERROR_POSITION);
        return false;
    }
    m->renderer->Seek((int64_t)(pos / 8));
    return true;
}
void Free(void* impl) { delete (MidiStream*)impl; }

const BassStreamOps kMidiOps = {Read, GetLength, SetPosition, nullptr, nullptr, nullptr, Free, nullptr};

// The paths of a font list; false when a handle is not a loaded font.
bool FontPaths(const BASS_MIDI_FONT* fonts, DWORD count, std::vector<std::string>* paths) {
    for (DWORD i = 0; i < count; i++) {
        auto it = g_fonts.find(fonts[i].font);
        if (it == g_fonts.end()) return false;
        paths->push_back(it->second);
    }
    return true;
}

const QWORD kMaxMidiFile = 64u << 20;   // no MIDI file comes near this

// Reads `length` bytes (0: up to the end) from `offset` of the file, in one block the
// size of what is there. With `onlyMidi`, a file that does not start like a MIDI file
// is left unread past its first bytes (*isMidi false), so that opening any other
// file costs nothing here. False when the file cannot be opened.
bool ReadMidiFile(const std::string& unixPath, QWORD offset, QWORD length, bool onlyMidi, bool* isMidi,
                  std::vector<unsigned char>* out) {
    *isMidi = false;
    FILE* f = fopen(unixPath.c_str(), "rb");
    if (!f) return false;
    QWORD size = 0;
    if (fseeko(f, 0, SEEK_END) == 0) {
        off_t end = ftello(f);
        size = end > 0 ? (QWORD)end : 0;
    }
    QWORD avail = offset < size ? size - offset : 0;
    if (length && length < avail) avail = length;
    unsigned char head[12] = {};
    size_t headSize = 0;
    if (fseeko(f, (off_t)offset, SEEK_SET) == 0) headSize = fread(head, 1, (size_t)(std::min<QWORD>)(sizeof head, avail), f);
    *isMidi = LooksLikeMidi(head, headSize);
    if (onlyMidi && !*isMidi) {
        fclose(f);
        return true;
    }
    avail = (std::min)(avail, kMaxMidiFile);
    out->assign(head, head + headSize);
    if (avail > headSize) {
        out->resize((size_t)avail);
        out->resize(headSize + fread(out->data() + headSize, 1, (size_t)avail - headSize, f));
    }
    fclose(f);
    return true;
}

HSTREAM Create(const unsigned char* data, size_t size, DWORD flags, DWORD freq) {
    unsigned rate = freq ? freq : 44100;
    MidiSong song;
    std::string error;
    if (!ParseMidiSong(data, size, rate, &song, &error)) {
        BassSetError(BASS_ERROR_FILEFORM);   // not MIDI, or a damaged one: either way nothing to play
        return 0;
    }
    std::vector<std::string> paths;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        FontPaths(g_defaults.data(), (DWORD)g_defaults.size(), &paths);
    }
    if (paths.empty()) {
        BassSetError(BASS_ERROR_CODEC);   // nothing to sound the notes with
        return 0;
    }
    int voices = (int)BASS_GetConfig(BASS_CONFIG_MIDI_VOICES);
    if (voices <= 0 || voices > 1000) voices = 128;
    auto m = std::make_unique<MidiStream>();
    m->renderer.reset(new MidiRenderer(std::move(song), rate, voices, (flags & BASS_MIDI_SINCINTER) != 0));
    if (!m->renderer->Ok() || !m->renderer->SetFonts(paths)) {
        BassSetError(BASS_ERROR_CODEC);
        return 0;
    }
    DWORD own = BASS_SAMPLE_FLOAT | (flags & BASS_STREAM_DECODE);
    HSTREAM h = BassCreateCustomStream(rate, 2, own, BASS_CTYPE_STREAM_MIDI, 0, &kMidiOps, m.get());
    if (!h) return 0;
    m.release();   // the stream owns it now
    BassSetError(BASS_OK);
    return h;
}

HSTREAM OpenMidiFileUnguarded(const char* unixPath, DWORD flags, bool* claimed) {
    std::vector<unsigned char> data;
    bool isMidi = false;
    if (!ReadMidiFile(unixPath, 0, 0, true, &isMidi, &data)) {
        BassSetError(BASS_ERROR_FILEOPEN);
        return 0;
    }
    if (!isMidi) {
        BassSetError(BASS_ERROR_FILEFORM);
        return 0;
    }
    *claimed = true;
    return Create(data.data(), data.size(), flags, 0);
}

HSTREAM OpenMidiFile(const char* unixPath, DWORD flags, bool* claimed) {
    return BassGuardedOpen([&] { return OpenMidiFileUnguarded(unixPath, flags, claimed); });
}

HSTREAM CreateMidiStream(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags, DWORD freq) {
    if (!file) {
        BassSetError(BASS_ERROR_FILEOPEN);
        return 0;
    }
    if (mem) return Create((const unsigned char*)file + offset, (size_t)length, flags, freq);
    std::vector<unsigned char> data;
    bool isMidi = false;
    if (!ReadMidiFile(BassFileNameToUnix(file, flags), offset, length, false, &isMidi, &data)) {
        BassSetError(BASS_ERROR_FILEOPEN);
        return 0;
    }
    return Create(data.data(), data.size(), flags, freq);
}

}  // namespace

void RegisterMidiOpener() { BassRegisterAddonOpener("bassmidi.dll", OpenMidiFile); }

HSTREAM BASS_MIDI_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags, DWORD freq) {
    return BassGuardedOpen([&] { return CreateMidiStream(mem, file, offset, length, flags, freq); });
}

HSOUNDFONT BASS_MIDI_FontInit(const void* file, DWORD flags) {
    if (!file) {
        BassSetError(BASS_ERROR_FILEOPEN);
        return 0;
    }
    std::string path = BassFileNameToUnix(file, flags);
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) {
        BassSetError(BASS_ERROR_FILEOPEN);
        return 0;
    }
    unsigned char head[12] = {};
    size_t n = fread(head, 1, sizeof head, f);
    fclose(f);
    if (n < 12 || memcmp(head, "RIFF", 4) != 0 || memcmp(head + 8, "sfbk", 4) != 0) {
        BassSetError(BASS_ERROR_FILEFORM);
        return 0;
    }
    std::lock_guard<std::mutex> hold(g_lock);
    HSOUNDFONT h = g_nextFont++;
    g_fonts[h] = path;
    BassSetError(BASS_OK);
    return h;
}

BOOL BASS_MIDI_FontFree(HSOUNDFONT handle) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!g_fonts.erase(handle)) {
        BassSetError(BASS_ERROR_HANDLE);
        return FALSE;
    }
    // Streams keep the copy their synthesiser loaded; new ones no longer get it.
    g_defaults.erase(std::remove_if(g_defaults.begin(), g_defaults.end(),
                                    [&](const BASS_MIDI_FONT& f) { return f.font == handle; }),
                     g_defaults.end());
    BassSetError(BASS_OK);
    return TRUE;
}

BOOL BASS_MIDI_StreamSetFonts(HSTREAM handle, const BASS_MIDI_FONT* fonts, DWORD count) {
    if (count && !fonts) {
        BassSetError(BASS_ERROR_ILLPARAM);
        return FALSE;
    }
    std::vector<std::string> paths;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        if (!FontPaths(fonts, count, &paths)) {
            BassSetError(BASS_ERROR_HANDLE);
            return FALSE;
        }
        if (handle == 0) {
            g_defaults.assign(fonts, fonts + count);
            BassSetError(BASS_OK);
            return TRUE;
        }
    }
    MidiStream* m = (MidiStream*)BassGetCustomStream(handle, &kMidiOps);
    if (!m) {
        BassSetError(BASS_ERROR_HANDLE);
        return FALSE;
    }
    if (!paths.empty() && !m->renderer->SetFonts(paths)) {
        BassSetError(BASS_ERROR_FILEFORM);
        return FALSE;
    }
    BassSetError(BASS_OK);
    return TRUE;
}
