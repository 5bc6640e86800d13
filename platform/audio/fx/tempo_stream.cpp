// BASS_FX_TempoCreate: a custom stream that plays a decoding source through the
// tempo engine; tags and bitrate are asked of the source.
#include <memory>
#include <string>
#include <vector>
#include "platform/audio/fx/tempo_engine.h"
#include "platform/audio/fx/bass_fx.h"
#include "platform/audio/core/bass_extend.h"

namespace {

// Per-stream state: the decoding source, whether freeing this stream frees it, its channel count
// (every byte-to-frame conversion here takes 4 bytes per float sample) and the engine, which
// reaches the source through PullSource and SeekSource with this struct as its ctx.
struct TempoStream {
    HSTREAM source = 0;
    // Stays false until BASS_FX_TempoCreate has the stream, so a failed create never frees the
    // caller's source.
    bool freeSource = false;
    DWORD chans = 2;
    std::unique_ptr<TempoEngine> engine;
};

// Asks the source for float data in bytes and converts back to whole frames, e.g. 2048 frames of
// stereo ask for 16384 bytes.
size_t PullSource(void* ctx, float* out, size_t frames, bool* ended) {
    TempoStream* t = (TempoStream*)ctx;
    DWORD got = BASS_ChannelGetData(t->source, out, (DWORD)(frames * t->chans * 4) | BASS_DATA_FLOAT);
    if (got == (DWORD)-1) {   // ended (or freed); 0 bytes only means a network source is waiting
        *ended = true;
        return 0;
    }
    // A 0-byte answer returns 0 frames without *ended, which the engine treats as nothing ready
    // yet rather than the end.
    return got / (t->chans * 4);
}

bool SeekSource(void* ctx, uint64_t frame) {
    TempoStream* t = (TempoStream*)ctx;
    // The engine's source frame becomes a byte position with the same 4-bytes-per-sample layout,
    // e.g. frame 1000 of stereo is byte 8000.
    return BASS_ChannelSetPosition(t->source, frame * t->chans * 4, BASS_POS_BYTE | BASS_POS_FLUSH) != FALSE;
}

// Bytes become whole frames (8192 bytes of stereo is 1024 frames); a short read carries
// BASS_STREAMPROC_END only when the engine reports AtEnd, so a waiting network source gives a
// short read that is not the end.
DWORD Read(void* impl, float* buffer, DWORD bytes) {
    TempoStream* t = (TempoStream*)impl;
    size_t want = bytes / (t->chans * 4);
    size_t got = t->engine->Read(buffer, want);
    DWORD result = (DWORD)(got * t->chans * 4);
    if (got < want && t->engine->AtEnd()) result |= BASS_STREAMPROC_END;
    return result;
}

// The engine's -1 for an unknown source length stays (QWORD)-1 here instead of being scaled to
// bytes.
QWORD GetLength(void* impl) {
    TempoStream* t = (TempoStream*)impl;
    int64_t frames = t->engine->Length();
    return frames < 0 ? (QWORD)-1 : (QWORD)frames * t->chans * 4;
}

// The mode is not used; a frame past a known length is refused, while exactly the length is
// accepted as a seek to the end.
bool SetPosition(void* impl, QWORD pos, DWORD mode) {
    TempoStream* t = (TempoStream*)impl;
    int64_t len = t->engine->Length();
    int64_t frame = (int64_t)(pos / (t->chans * 4));
    if (len >= 0 && frame > len) {
        BassSetError(BASS_ERROR_POSITION);
        return false;
    }
    if (!t->engine->Seek(frame)) return false;   // the source set the error
    return true;
}

// Where the delivered samples end on the current timeline; a tempo change rescales it.
QWORD GetPosition(void* impl) {
    TempoStream* t = (TempoStream*)impl;
    int64_t frame = t->engine->Position();
    int64_t len = t->engine->Length();
    // Once the engine reports the end, the position reads as the full length even when the last
    // delivered frame fell short of it.
    if (len >= 0 && (frame > len || t->engine->AtEnd())) frame = len;
    return (QWORD)frame * t->chans * 4;
}

const char* GetTags(void* impl, DWORD tags) {
    return BASS_ChannelGetTags(((TempoStream*)impl)->source, tags);
}

// Tempo, pitch and frequency go straight to the engine, which clamps them; a frequency not above 0
// (NaN included) sets BASS_ERROR_ILLPARAM and leaves the rate as it was.
bool SetAttribute(void* impl, DWORD attrib, float value) {
    TempoEngine& e = *((TempoStream*)impl)->engine;
    TempoOptions& o = e.Options();
    switch (attrib) {
    case BASS_ATTRIB_TEMPO: e.SetTempo(value); return true;
    case BASS_ATTRIB_TEMPO_PITCH: e.SetPitch(value); return true;
    case BASS_ATTRIB_TEMPO_FREQ:
        if (!(value > 0)) { BassSetError(BASS_ERROR_ILLPARAM); return true; }
        e.SetRateFreq(value);
        return true;
    // The option cases break out to ApplyOptions below; preventClick is only read by the engine's
    // Seek, so it takes effect at the next seek.
    case BASS_ATTRIB_TEMPO_OPTION_USE_AA_FILTER: o.aaFilter = value != 0; break;
    case BASS_ATTRIB_TEMPO_OPTION_AA_FILTER_LENGTH: o.aaFilterLength = (int)value; break;
    case BASS_ATTRIB_TEMPO_OPTION_USE_QUICKALGO: o.quickAlgorithm = value != 0; break;
    case BASS_ATTRIB_TEMPO_OPTION_SEQUENCE_MS: o.sequenceMs = (int)value; break;
    case BASS_ATTRIB_TEMPO_OPTION_SEEKWINDOW_MS: o.seekWindowMs = (int)value; break;
    case BASS_ATTRIB_TEMPO_OPTION_OVERLAP_MS: o.overlapMs = (int)value; break;
    case BASS_ATTRIB_TEMPO_OPTION_PREVENT_CLICK: o.preventClick = value != 0; break;
    default: return false;
    }
    e.ApplyOptions();
    return true;
}

bool GetAttribute(void* impl, DWORD attrib, float* value) {
    TempoStream* t = (TempoStream*)impl;
    TempoEngine& e = *t->engine;
    const TempoOptions& o = e.Options();
    switch (attrib) {
    case BASS_ATTRIB_TEMPO: *value = e.Tempo(); return true;
    case BASS_ATTRIB_TEMPO_PITCH: *value = e.Pitch(); return true;
    case BASS_ATTRIB_TEMPO_FREQ: *value = e.RateFreq(); return true;
    case BASS_ATTRIB_TEMPO_OPTION_USE_AA_FILTER: *value = o.aaFilter; return true;
    case BASS_ATTRIB_TEMPO_OPTION_AA_FILTER_LENGTH: *value = (float)o.aaFilterLength; return true;
    case BASS_ATTRIB_TEMPO_OPTION_USE_QUICKALGO: *value = o.quickAlgorithm; return true;
    case BASS_ATTRIB_TEMPO_OPTION_SEQUENCE_MS: *value = (float)o.sequenceMs; return true;
    case BASS_ATTRIB_TEMPO_OPTION_SEEKWINDOW_MS: *value = (float)o.seekWindowMs; return true;
    case BASS_ATTRIB_TEMPO_OPTION_OVERLAP_MS: *value = (float)o.overlapMs; return true;
    case BASS_ATTRIB_TEMPO_OPTION_PREVENT_CLICK: *value = o.preventClick; return true;
    case BASS_ATTRIB_BITRATE:
    case BASS_ATTRIB_VBR:
        // Answered by the source; a failure there is this stream's failure.
        if (!BASS_ChannelGetAttribute(t->source, attrib, value)) *value = 0;
        return true;
    // Unlike bitrate, a failure of the source here is reported as a failure.
    case BASS_ATTRIB_SOURCE_CHANS: return BASS_ChannelGetAttribute(t->source, attrib, value) != FALSE;
    default: return false;
    }
}

// The engine is destroyed with the struct; the source is freed only when the stream was created
// with BASS_FX_FREESOURCE.
void Free(void* impl) {
    TempoStream* t = (TempoStream*)impl;
    if (t->freeSource) BASS_StreamFree(t->source);
    delete t;
}

const BassStreamOps kTempoOps = {Read, GetLength, SetPosition, GetTags, SetAttribute, GetAttribute, Free, GetPosition};

}  // namespace

// Builds a float stream over a decoding channel; a channel that is not decoding or that SoundTouch
// cannot take is refused with an error and no stream.
HSTREAM BASS_FX_TempoCreate(DWORD chan, DWORD flags) {
    BASS_CHANNELINFO info;
    if (!BASS_ChannelGetInfo(chan, &info)) return 0;   // error set by the core
    if (!(info.flags & BASS_STREAM_DECODE)) {
        BassSetError(BASS_ERROR_DECODE);
        return 0;
    }
    // A format SoundTouch cannot take (DSD at its native rate, a file of many channels)
    // is refused like any other unsupported sample format; SoundTouch would throw.
    if (!TempoEngine::Supports(info.freq, info.chans)) {
        BassSetError(BASS_ERROR_FORMAT);
        return 0;
    }
    TempoStream* t = new TempoStream();
    t->source = chan;
    // A channel count of 0 becomes 1 so that the byte-to-frame divisions never divide by zero.
    t->chans = info.chans ? info.chans : 1;
    QWORD srcBytes = BASS_ChannelGetLength(chan, BASS_POS_BYTE);
    // An unknown source length becomes -1 frames, which makes the engine's Length and this
    // stream's length unknown too.
    int64_t srcFrames = srcBytes == (QWORD)-1 ? -1 : (int64_t)(srcBytes / (t->chans * 4));
    t->engine.reset(new TempoEngine(info.freq, t->chans, {PullSource, SeekSource, t}, srcFrames));
    // The new stream is always float and takes only the decode flag from the caller; its ctype and
    // plugin are copied from the source.
    DWORD own = BASS_SAMPLE_FLOAT | (flags & BASS_STREAM_DECODE);
    HSTREAM h = BassCreateCustomStream(info.freq, t->chans, own, info.ctype, info.plugin, &kTempoOps, t);
    if (!h) {
        delete t;   // the source stays with the caller
        return 0;
    }
    // Only once the stream exists does it own the source.
    t->freeSource = (flags & BASS_FX_FREESOURCE) != 0;
    BassSetError(BASS_OK);
    return h;
}
