// Reading Standard MIDI Files: chunks, running status, meta and system exclusive
// events, and the tempo map that turns ticks into frames.
#include "platform/audio/midi_song.h"
#include <algorithm>
#include <cstring>

namespace {

// Reads four bytes as a big-endian number, the byte order of SMF chunk lengths: 00 00 00 06 gives
// 6.
uint32_t Be32(const unsigned char* p) { return (uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
// The little-endian reading used for RIFF chunk lengths: 06 00 00 00 gives 6.
uint32_t Le32(const unsigned char* p) { return (uint32_t)p[3] << 24 | p[2] << 16 | p[1] << 8 | p[0]; }

// One event of one track, gathered before the tracks are merged. tick counts from the start of its
// own track. order is its place in collection, so the sort below keeps events at equal ticks in
// reading order, which puts earlier tracks first.
struct RawEvent {
    uint64_t tick;
    int track;
    size_t order;
    uint8_t status, data1, data2;
    bool tempo;            // a tempo meta event (data in tempoUs)
    bool end;              // end of track
    uint32_t tempoUs;
    // Where this message's bytes were copied into MidiSong::sysex while reading.
    uint32_t sysexOffset, sysexLength;
};

// Finds the SMF inside a RIFF RMID file.
bool Unwrap(const unsigned char*& data, size_t& size) {
    // Walks the RIFF chunks from offset 12 until one named "data" is found; its contents replace
    // data and size.
    if (size >= 12 && memcmp(data, "RIFF", 4) == 0 && memcmp(data + 8, "RMID", 4) == 0) {
        size_t p = 12;
        while (p + 8 <= size) {
            uint32_t len = Le32(data + p + 4);
            if (memcmp(data + p, "data", 4) == 0) {
                data += p + 8;
                // A data chunk whose stated length runs past the file is read only as far as the
                // file goes.
                size = std::min<size_t>(len, size - p - 8);
                return true;
            }
            // RIFF chunks are padded to an even length, so a 5-byte chunk takes 8 + 5 + 1 = 14
            // bytes.
            p += 8 + len + (len & 1);
        }
        return false;
    }
    // Data that is not RIFF passes through unchanged for the MThd check that follows.
    return true;
}

// Reads seven bits per byte, with the high bit set on every byte but the last, for at most four
// bytes: 81 00 gives 128. It returns false when the bytes run out or a fifth byte would be needed.
bool ReadVarLen(const unsigned char* d, size_t end, size_t& p, uint32_t& value) {
    value = 0;
    for (int i = 0; i < 4; i++) {
        if (p >= end) return false;
        unsigned char b = d[p++];
        value = (value << 7) | (b & 0x7f);
        if (!(b & 0x80)) return true;
    }
    return false;
}

}  // namespace

bool LooksLikeMidi(const unsigned char* data, size_t size) {
    if (size >= 4 && memcmp(data, "MThd", 4) == 0) return true;
    return size >= 12 && memcmp(data, "RIFF", 4) == 0 && memcmp(data + 8, "RMID", 4) == 0;
}

bool ParseMidiSong(const unsigned char* data, size_t size, unsigned rate, MidiSong* song, std::string* error) {
    *error = "format";
    if (!LooksLikeMidi(data, size)) return false;
    *error = "broken";
    // The 14 bytes are the 8-byte chunk header plus the 6 header fields read below.
    if (!Unwrap(data, size) || size < 14 || memcmp(data, "MThd", 4) != 0) return false;
    uint32_t hlen = Be32(data + 4);
    // A header longer than 6 bytes is skipped, because tracks start at 8 + hlen.
    if (hlen < 6 || 8 + (size_t)hlen > size) return false;
    int tracks = data[10] << 8 | data[11];
    int division = data[12] << 8 | data[13];
    if (division == 0) return false;
    double ticksPerSecond = 0;   // fixed for SMPTE timing
    // With the high bit set, the high byte is minus the frames per second and the low byte is
    // ticks per frame. For example, 0xE728 gives 256 - 231 = 25 fps times 40, which is 1000 ticks
    // per second.
    if (division & 0x8000) {
        int fps = 256 - (division >> 8);
        int sub = division & 0xff;
        ticksPerSecond = (double)(fps == 29 ? 29.97 : fps) * sub;
        // Only a zero ticks-per-frame byte can make this zero.
        if (ticksPerSecond <= 0) return false;
    }

    std::vector<RawEvent> raw;
    song->sysex.clear();
    size_t p = 8 + hlen;
    int found = 0;
    // Chunks that are not MTrk are skipped without counting toward the header's track count.
    while (found < tracks && p + 8 <= size) {
        uint32_t len = Be32(data + p + 4);
        bool isTrack = memcmp(data + p, "MTrk", 4) == 0;
        size_t start = p + 8;
        size_t end = std::min<size_t>(start + len, size);   // a truncated last track is read as far as it goes
        p = start + len;
        if (!isTrack) continue;
        // Track numbers count only MTrk chunks. Running status and tick start afresh in each
        // track.
        int track = found++;
        uint64_t tick = 0;
        uint8_t running = 0;
        size_t q = start;
        while (q < end) {
            uint32_t delta;
            // A malformed or cut-short event ends only this track, and the events already read are
            // kept.
            if (!ReadVarLen(data, end, q, delta)) break;
            tick += delta;
            if (q >= end) break;
            uint8_t b = data[q];
            RawEvent e = {};
            e.tick = tick;
            e.track = track;
            e.order = raw.size();
            if (b == 0xFF) {   // meta
                if (q + 2 > end) break;
                uint8_t type = data[q + 1];
                q += 2;
                uint32_t mlen;
                if (!ReadVarLen(data, end, q, mlen) || q + mlen > end) break;
                // A tempo is microseconds per quarter note: 07 A1 20 is 500000, or 120 beats per
                // minute. A zero tempo is dropped and the previous one stays in force.
                if (type == 0x51 && mlen == 3) {
                    e.tempo = true;
                    e.tempoUs = (uint32_t)data[q] << 16 | data[q + 1] << 8 | data[q + 2];
                    if (e.tempoUs == 0) e.tempo = false;
                    else raw.push_back(e);
                } else if (type == 0x2F) {
                    // End of track is recorded so its tick counts toward lengthFrames; bytes after
                    // it are ignored.
                    e.end = true;
                    raw.push_back(e);
                    q += mlen;
                    break;
                }
                q += mlen;
                continue;
            }
            if (b == 0xF0 || b == 0xF7) {   // system exclusive (F7: an escaped continuation)
                q++;
                uint32_t slen;
                if (!ReadVarLen(data, end, q, slen) || q + slen > end) break;
                // Only non-empty F0 messages are kept, and F7 packets are skipped.
                if (b == 0xF0 && slen > 0) {
                    e.status = 0xF0;
                    e.sysexOffset = (uint32_t)song->sysex.size();
                    uint32_t n = data[q + slen - 1] == 0xF7 ? slen - 1 : slen;   // without the closing F7
                    e.sysexLength = n;
                    song->sysex.insert(song->sysex.end(), data + q, data + q + n);
                    raw.push_back(e);
                }
                q += slen;
                // After a system exclusive, a data byte with no status ends the track.
                running = 0;
                continue;
            }
            uint8_t status;
            if (b & 0x80) {
                status = b;
                q++;
                if (status >= 0xF0) { running = 0; continue; }   // stray system common byte
                running = status;
            } else {
                if (!running) break;   // data byte without a status: damaged track
                status = running;
            }
            // Program change (C0) and channel pressure (D0) take one data byte; the others take
            // two.
            int needs = ((status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0) ? 1 : 2;
            if (q + needs > end) break;
            e.status = status;
            e.data1 = data[q] & 0x7f;
            e.data2 = needs == 2 ? (data[q + 1] & 0x7f) : 0;
            q += needs;
            raw.push_back(e);
        }
    }
    if (found == 0) return false;

    // order is unique, so equal ticks keep reading order.
    std::stable_sort(raw.begin(), raw.end(), [](const RawEvent& a, const RawEvent& b) {
        if (a.tick != b.tick) return a.tick < b.tick;
        return a.order < b.order;
    });
    song->events.clear();
    song->events.reserve(raw.size());
    double seconds = 0;
    uint64_t lastTick = 0;
    double tempoUs = 500000;   // 120 beats per minute until told otherwise
    int64_t lastFrame = 0;
    for (const RawEvent& e : raw) {
        // Time before each event is added at the tempo then in force, so a tempo change affects
        // only later ticks. At division 480 and 500000 µs, 480 ticks is 0.5 s, or 22050 frames at
        // 44100.
        double dt = (double)(e.tick - lastTick);
        seconds += ticksPerSecond > 0 ? dt / ticksPerSecond : dt * tempoUs / 1e6 / division;
        lastTick = e.tick;
        int64_t frame = (int64_t)(seconds * rate + 0.5);
        // Tempo and end-of-track events also extend the length, though they are not stored.
        lastFrame = std::max(lastFrame, frame);
        if (e.tempo) { tempoUs = e.tempoUs; continue; }
        if (e.end) continue;
        song->events.push_back({frame, e.status, e.data1, e.data2, e.sysexOffset, e.sysexLength});
    }
    song->lengthFrames = lastFrame;
    error->clear();
    return true;
}
