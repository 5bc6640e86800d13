// Channel control (play, pause, stop, positions, data), attributes and tags.
#include "platform/audio/core/core_state.h"
#include <algorithm>
#include <cmath>
#include <cstring>

using namespace bass;

BOOL BASS_ChannelPlay(DWORD handle, BOOL restart) {
    auto channel = FindChannel(handle);
    if (!channel) return FALSE;
    if (channel->IsDecoding()) return Fail(BASS_ERROR_DECODE);
    std::lock_guard<std::recursive_mutex> hold(channel->lock);
    // A restart, or a channel that had ended, rewinds to 0 and drops pending samples, latency and
    // end state. A failed rewind fails only a restart; an ended channel played without restart is
    // still marked playing.
    if (restart || channel->ended) {
        if (channel->source && SeekSource(*channel, 0, BASS_POS_BYTE)) {
            channel->position = 0;
            channel->ended = false;
            channel->endSyncDue = false;
            channel->pending.clear();
            channel->latencyBytes = 0;
            channel->paddedEnd = false;
        } else if (restart) {
            return FALSE;
        }
    }
    channel->state = BASS_ACTIVE_PLAYING;
    // Wakes the mixer so that a sink idling with an infinite wait picks up the channel.
    WakeOutput();
    return Ok();
}

BOOL BASS_ChannelPause(DWORD handle) {
    auto channel = FindChannel(handle);
    if (!channel) return FALSE;
    if (channel->IsDecoding()) return Fail(BASS_ERROR_DECODE);
    int expected = BASS_ACTIVE_PLAYING;
    // The compare-exchange pauses only a channel whose state is still playing. A stalled channel
    // is playing in state, so it pauses too. Already paused gives ALREADY; stopped gives NOPLAY.
    if (!channel->state.compare_exchange_strong(expected, BASS_ACTIVE_PAUSED))
        return Fail(expected == BASS_ACTIVE_PAUSED ? BASS_ERROR_ALREADY : BASS_ERROR_NOPLAY);
    return Ok();
}

BOOL BASS_ChannelLock(DWORD handle, BOOL lock) {
    auto channel = FindChannel(handle);
    if (!channel) return FALSE;
    // This locks the recursive mutex that every call here takes, so the same thread must unlock it
    // as many times as it locked it.
    if (lock) channel->lock.lock();
    else channel->lock.unlock();
    return Ok();
}

BOOL BASS_ChannelStop(DWORD handle) {
    auto channel = FindChannel(handle);
    if (!channel) return FALSE;
    if (channel->IsDecoding()) return Fail(BASS_ERROR_DECODE);
    // Only the state changes. The position stays, so a later play without restart continues from
    // it.
    channel->state = BASS_ACTIVE_STOPPED;
    return Ok();
}

DWORD BASS_ChannelIsActive(DWORD handle) {
    auto channel = FindChannel(handle);
    if (!channel) return BASS_ACTIVE_STOPPED;
    Ok();
    // Decoding channels have no play state: they read as stopped once ended, else playing or
    // stalled by their source.
    if (channel->IsDecoding()) {
        std::lock_guard<std::recursive_mutex> hold(channel->lock);
        if (channel->ended) return BASS_ACTIVE_STOPPED;
        return channel->source && channel->source->Stalled() ? BASS_ACTIVE_STALLED : BASS_ACTIVE_PLAYING;
    }
    int state = channel->state.load();
    if (state == BASS_ACTIVE_PLAYING && channel->source && channel->source->Stalled()) return BASS_ACTIVE_STALLED;
    return (DWORD)state;
}

BOOL BASS_ChannelGetInfo(DWORD handle, BASS_CHANNELINFO* info) {
    if (!info) return Fail(BASS_ERROR_ILLPARAM);
    auto channel = FindChannel(handle);
    if (!channel) return FALSE;
    info->freq = channel->freq;
    info->chans = channel->chans;
    info->flags = channel->flags;
    info->ctype = channel->ctype;
    info->origres = 0;
    info->plugin = channel->plugin;
    info->filename = channel->filename.empty() ? nullptr : channel->filename.c_str();
    return Ok();
}

QWORD BASS_ChannelGetLength(DWORD handle, DWORD mode) {
    auto channel = FindChannel(handle);
    if (!channel) return (QWORD)-1;
    // Only the low byte is the mode, so flags such as BASS_POS_FLUSH above it are accepted.
    if ((mode & 0xff) != BASS_POS_BYTE) { Fail(BASS_ERROR_NOTAVAIL); return (QWORD)-1; }
    std::lock_guard<std::recursive_mutex> hold(channel->lock);
    // (QWORD)-1 comes both from a source that cannot tell its length and from a channel with no
    // source.
    QWORD length = channel->source ? channel->source->Length() : (QWORD)-1;
    if (length == (QWORD)-1) { Fail(BASS_ERROR_NOTAVAIL); return length; }
    Ok();
    return length;
}

QWORD BASS_ChannelGetPosition(DWORD handle, DWORD mode) {
    auto channel = FindChannel(handle);
    if (!channel) return (QWORD)-1;
    if ((mode & 0xff) != BASS_POS_BYTE) { Fail(BASS_ERROR_NOTAVAIL); return (QWORD)-1; }
    std::lock_guard<std::recursive_mutex> hold(channel->lock);
    QWORD pos = channel->position;
    if (channel->source) channel->source->Position(&pos);
    // A played channel subtracts the samples read but not yet heard, clamped at 0. For example,
    // 100000 read with 8192 pending gives 91808.
    if (!channel->IsDecoding()) {
        QWORD latency = channel->latencyBytes.load();
        pos = pos > latency ? pos - latency : 0;
    }
    Ok();
    return pos;
}

BOOL BASS_ChannelSetPosition(DWORD handle, QWORD pos, DWORD mode) {
    auto channel = FindChannel(handle);
    if (!channel) return FALSE;
    if ((mode & 0xff) != BASS_POS_BYTE) return Fail(BASS_ERROR_NOTAVAIL);
    std::lock_guard<std::recursive_mutex> hold(channel->lock);
    if (!channel->source) return Fail(BASS_ERROR_HANDLE);
    // Rounds down to a whole frame: with stereo float (8-byte frames), 1003 becomes 1000.
    pos -= pos % channel->FrameBytes();
    QWORD length = channel->source->Length();
    // A position equal to the length is allowed, as a seek to the end.
    if (length != (QWORD)-1 && pos > length) return Fail(BASS_ERROR_POSITION);
    if (!SeekSource(*channel, pos, mode)) return FALSE;
    channel->position = pos;
    channel->ended = false;
    channel->endSyncDue = false;
    channel->pending.clear();
    channel->resamplePhase = 0;
    channel->latencyBytes = 0;
    channel->paddedEnd = false;
    // Every effect is reset so that its tail from the old position does not sound at the new one.
    for (auto& entry : channel->chain)
        if (entry->fx && entry->fxState && entry->fx->reset) entry->fx->reset(entry->fxState);
    return Ok();
}

double BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos) {
    auto channel = FindChannel(handle);
    if (!channel) return -1;
    Ok();
    // Whole frames only: 352800 bytes of stereo float at 44100 Hz is 44100 frames, which is 1.0 s.
    return (double)(pos / channel->FrameBytes()) / channel->freq;
}

QWORD BASS_ChannelSeconds2Bytes(DWORD handle, double seconds) {
    auto channel = FindChannel(handle);
    if (!channel) return (QWORD)-1;
    if (seconds < 0) seconds = 0;
    Ok();
    // The 1e-9 keeps a product just below a whole number from dropping a frame. The result is
    // frame aligned: 1.5 s at 44100 Hz is 66150 frames × 8 = 529200 bytes.
    return (QWORD)(seconds * channel->freq + 1e-9) * channel->FrameBytes();
}

DWORD BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length) {
    auto channel = FindChannel(handle);
    if (!channel) return (DWORD)-1;
    if (!channel->IsDecoding()) { Fail(BASS_ERROR_DECODE); return (DWORD)-1; }
    if (!buffer) { Fail(BASS_ERROR_ILLPARAM); return (DWORD)-1; }
    // The flag is stripped because samples are always float here. What remains is a byte count.
    length &= ~(DWORD)BASS_DATA_FLOAT;
    std::lock_guard<std::recursive_mutex> hold(channel->lock);
    if (channel->ended || !channel->source) { Fail(BASS_ERROR_ENDED); return (DWORD)-1; }
    DWORD got = PullChannel(*channel, static_cast<float*>(buffer), length);
    bool endedNow = channel->ended;
    FinishDeferredFree(*channel);
    // The END sync is queued once: after ended is set, the next call stops at the check above.
    if (endedNow) QueueSync(*channel, BASS_SYNC_END, 0);
    // A last call that still got samples returns them. Only a call that gets nothing after the end
    // fails.
    if (got == 0 && endedNow) { Fail(BASS_ERROR_ENDED); return (DWORD)-1; }
    Ok();
    return got;
}

// ---- Attributes ----

BOOL BASS_ChannelSetAttribute(DWORD handle, DWORD attrib, float value) {
    auto channel = FindChannel(handle);
    if (!channel) return FALSE;
    std::lock_guard<std::recursive_mutex> hold(channel->lock);
    // The source sees every attribute first. The channel's own handling applies only when the
    // source declines it.
    if (channel->source && channel->source->SetAttribute(attrib, value)) return Ok();
    switch (attrib) {
    case BASS_ATTRIB_FREQ:
        // 0 returns the channel to its own rate, as the getter reports freq when playFreq is not
        // above 0.
        if (value != 0 && (value < 100 || value > 768000)) return Fail(BASS_ERROR_ILLPARAM);
        channel->playFreq = value;
        return Ok();
    case BASS_ATTRIB_VOL:
        // NaN is tested apart because every comparison with it is false.
        if (value < 0 || std::isnan(value)) return Fail(BASS_ERROR_ILLPARAM);
        channel->volume = value;
        return Ok();
    case BASS_ATTRIB_BUFFER:
        if (value < 0) return Fail(BASS_ERROR_ILLPARAM);
        channel->bufferSeconds = value;
        return Ok();
    }
    return Fail(BASS_ERROR_ILLTYPE);
}

BOOL BASS_ChannelGetAttribute(DWORD handle, DWORD attrib, float* value) {
    if (!value) return Fail(BASS_ERROR_ILLPARAM);
    auto channel = FindChannel(handle);
    if (!channel) return FALSE;
    std::lock_guard<std::recursive_mutex> hold(channel->lock);
    if (channel->source && channel->source->GetAttribute(attrib, value)) return Ok();
    switch (attrib) {
    case BASS_ATTRIB_FREQ: {
        float f = channel->playFreq.load();
        *value = f > 0 ? f : (float)channel->freq;
        return Ok();
    }
    case BASS_ATTRIB_VOL: *value = channel->volume.load(); return Ok();
    case BASS_ATTRIB_BUFFER: {
        float b = channel->bufferSeconds.load();
        *value = b >= 0 ? b : ConfigValue(BASS_CONFIG_BUFFER) / 1000.0f;
        return Ok();
    }
    // Unless the source answers, VBR reads as 0 and BITRATE is not available.
    case BASS_ATTRIB_VBR: *value = 0; return Ok();
    case BASS_ATTRIB_BITRATE: return Fail(BASS_ERROR_NOTAVAIL);
    }
    return Fail(BASS_ERROR_ILLTYPE);
}

// ---- Tags ----

const char* BASS_ChannelGetTags(DWORD handle, DWORD tags) {
    auto channel = FindChannel(handle);
    if (!channel) return nullptr;
    std::lock_guard<std::recursive_mutex> hold(channel->lock);
    const char* block = channel->source ? channel->source->Tags(tags) : nullptr;
    if (!block) { Fail(BASS_ERROR_NOTAVAIL); return nullptr; }
    Ok();
    return block;
}
