// Reading Standard MIDI Files: chunks, running status, meta and system exclusive
// events, and the tempo map that turns ticks into frames. Every size read from the
// file is checked against the bytes that remain, in 64 bits. A first pass checks
// every track and counts its events; a second merges the tracks by time straight
// into the song, so that reading costs the song's own size and little more.
#include "platform/audio/midi/midi_song.h"
#include <algorithm>
#include <cstring>
#include <functional>
#include <queue>

namespace {

// The longest song a stream can describe: its length in bytes of stereo float
// frames stays far inside a signed 64-bit position.
const int64_t kMaxFrames = INT64_MAX / 64;

uint32_t Be32(const unsigned char* p) { return (uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
uint32_t Le32(const unsigned char* p) { return (uint32_t)p[3] << 24 | p[2] << 16 | p[1] << 8 | p[0]; }

// Finds the SMF inside a RIFF RMID file; false when there is none.
bool Unwrap(const unsigned char*& data, size_t& size) {
    if (size >= 12 && memcmp(data, "RIFF", 4) == 0 && memcmp(data + 8, "RMID", 4) == 0) {
        uint64_t p = 12;
        while (p + 8 <= size) {
            uint64_t len = Le32(data + p + 4);
            uint64_t rest = size - p - 8;
            if (memcmp(data + p, "data", 4) == 0) {
                data += p + 8;
                size = (size_t)std::min(len, rest);
                return true;
            }
            uint64_t step = len + (len & 1);
            if (step > rest) return false;
            p += 8 + step;
        }
        return false;
    }
    return true;
}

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

enum Kind : uint8_t { kMessage, kSysex, kTempo, kEnd };

struct TrackEvent {
    uint64_t tick;
    Kind kind;
    uint8_t status, data1, data2;
    uint32_t tempoUs;
    size_t sysexAt, sysexLength;   // in the file
};

// Walks the events of one track chunk, data[q, end).
struct TrackCursor {
    const unsigned char* data;
    size_t q, end;
    uint64_t tick = 0;
    uint8_t running = 0;
    bool done = false;

    // The next event that matters (meta events other than tempo and end of track,
    // and continuation packets, are passed over). False at the end of the track, or
    // when the track is damaged (*damaged): a length or an event that runs past the
    // chunk, a data byte where a status belongs or the reverse, or a status that has
    // no place in a file. Bytes after the end-of-track event are ignored; an end of
    // track cut short by the chunk's end (a common slip of writers) still ends it.
    bool Next(TrackEvent* e, bool* damaged) {
        *damaged = false;
        while (!done && q < end) {
            uint32_t delta;
            if (!ReadVarLen(data, end, q, delta) || q >= end) return Damaged(damaged);
            tick += delta;
            uint8_t b = data[q];
            *e = TrackEvent{};
            e->tick = tick;
            if (b == 0xFF) {   // meta
                if (end - q < 2) return Damaged(damaged);
                uint8_t type = data[q + 1];
                q += 2;
                if (type == 0x2F && q == end) {   // an end of track whose length byte the chunk left out
                    done = true;
                    e->kind = kEnd;
                    return true;
                }
                uint32_t mlen;
                if (!ReadVarLen(data, end, q, mlen) || mlen > end - q) return Damaged(damaged);
                size_t at = q;
                q += mlen;
                if (type == 0x2F) {
                    done = true;
                    e->kind = kEnd;
                    return true;
                }
                if (type == 0x51 && mlen == 3) {
                    e->tempoUs = (uint32_t)data[at] << 16 | data[at + 1] << 8 | data[at + 2];
                    if (e->tempoUs == 0) continue;
                    e->kind = kTempo;
                    return true;
                }
                continue;
            }
            if (b == 0xF0 || b == 0xF7) {   // system exclusive (F7: an escaped continuation)
                q++;
                uint32_t slen;
                if (!ReadVarLen(data, end, q, slen) || slen > end - q) return Damaged(damaged);
                size_t at = q;
                q += slen;
                running = 0;
                if (b != 0xF0 || slen == 0) continue;
                e->kind = kSysex;
                e->status = 0xF0;
                e->sysexAt = at;
                e->sysexLength = data[at + slen - 1] == 0xF7 ? slen - 1 : slen;   // without the closing F7
                return true;
            }
            uint8_t status;
            if (b & 0x80) {
                if (b >= 0xF0) return Damaged(damaged);   // system common and real-time bytes do not belong in a file
                status = b;
                running = status;
                q++;
            } else {
                if (!running) return Damaged(damaged);   // a data byte without a status
                status = running;
            }
            size_t needs = ((status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0) ? 1 : 2;
            if (end - q < needs) return Damaged(damaged);
            if ((data[q] & 0x80) || (needs == 2 && (data[q + 1] & 0x80))) return Damaged(damaged);
            e->kind = kMessage;
            e->status = status;
            e->data1 = data[q];
            e->data2 = needs == 2 ? data[q + 1] : 0;
            q += needs;
            return true;
        }
        done = true;   // a track without its end-of-track event ends with its chunk
        return false;
    }

private:
    bool Damaged(bool* damaged) {
        *damaged = true;
        done = true;
        return false;
    }
};

// Seconds to frames, clamped to what a stream can hold.
int64_t ToFrames(double seconds, unsigned rate) {
    double frames = seconds * rate + 0.5;
    if (!(frames < (double)kMaxFrames)) return kMaxFrames;
    return frames < 0 ? 0 : (int64_t)frames;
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
    if (rate == 0 || !Unwrap(data, size) || size < 14 || memcmp(data, "MThd", 4) != 0) return false;
    uint64_t hlen = Be32(data + 4);
    if (hlen < 6 || hlen > size - 8) return false;
    int tracks = data[10] << 8 | data[11];
    int division = data[12] << 8 | data[13];
    if (tracks == 0 || division == 0) return false;
    double ticksPerSecond = 0;   // fixed for SMPTE timing
    if (division & 0x8000) {
        int fps = 256 - (division >> 8);
        int sub = division & 0xff;
        ticksPerSecond = (double)(fps == 29 ? 29.97 : fps) * sub;
        if (ticksPerSecond <= 0) return false;
    }

    // Every track the header announces must be there, whole, and readable.
    std::vector<TrackCursor> cursors;
    size_t events = 0, messages = 0, sysexBytes = 0;
    uint64_t p = 8 + hlen;
    while ((int)cursors.size() < tracks) {
        if (size - p < 8) return false;
        uint64_t len = Be32(data + p + 4);
        uint64_t start = p + 8;
        if (len > size - start) return false;
        if (memcmp(data + p, "MTrk", 4) == 0) {
            TrackCursor track{data, (size_t)start, (size_t)(start + len)};
            cursors.push_back(track);
            TrackEvent e;
            bool damaged = false;
            while (track.Next(&e, &damaged)) {
                if (e.kind == kMessage) messages++;
                if (e.kind == kSysex) sysexBytes += e.sysexLength;
                if (e.kind == kMessage || e.kind == kSysex) events++;
            }
            if (damaged) return false;
        }
        p = start + len;
    }
    if (messages == 0) return false;   // nothing that sounds

    // Merge the tracks by tick; at equal ticks the earlier track goes first.
    song->events.clear();
    song->events.reserve(events);
    song->sysex.clear();
    song->sysex.reserve(sysexBytes);
    std::vector<TrackEvent> next(cursors.size());
    typedef std::pair<uint64_t, size_t> Due;   // tick, track
    std::priority_queue<Due, std::vector<Due>, std::greater<Due>> due;
    bool damaged = false;
    for (size_t i = 0; i < cursors.size(); i++)
        if (cursors[i].Next(&next[i], &damaged)) due.push({next[i].tick, i});
    double seconds = 0;
    uint64_t lastTick = 0;
    double tempoUs = 500000;   // 120 beats per minute until told otherwise
    int64_t lastFrame = 0;
    while (!due.empty()) {
        size_t i = due.top().second;
        due.pop();
        const TrackEvent& e = next[i];
        double dt = (double)(e.tick - lastTick);
        seconds += ticksPerSecond > 0 ? dt / ticksPerSecond : dt * tempoUs / 1e6 / division;
        lastTick = e.tick;
        int64_t frame = ToFrames(seconds, rate);
        lastFrame = std::max(lastFrame, frame);
        if (e.kind == kTempo) {
            tempoUs = e.tempoUs;
        } else if (e.kind == kMessage) {
            song->events.push_back({frame, e.status, e.data1, e.data2, 0, 0});
        } else if (e.kind == kSysex) {
            song->events.push_back({frame, 0xF0, 0, 0, (uint32_t)song->sysex.size(), (uint32_t)e.sysexLength});
            song->sysex.insert(song->sysex.end(), data + e.sysexAt, data + e.sysexAt + e.sysexLength);
        }
        if (cursors[i].Next(&next[i], &damaged)) due.push({next[i].tick, i});
    }
    song->lengthFrames = lastFrame;
    error->clear();
    return true;
}
