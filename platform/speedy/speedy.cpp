// The speech speed-up kit over sonic (time scaling and pitch) and KISS FFT (the
// spectrum that drives the speed schedule).
//
// Input is cut into chunks of about 23 ms, kept as sonic's 16-bit samples while they
// wait. Each chunk is measured as it is gathered (speedy_measure.cpp): a chunk that is
// quiet or steady is "compressible"; its output duration is shortened against a
// running mean of compressibility, so the mean speed stays the one asked while pauses
// go faster and onsets slower. The total output length is pulled towards the tempo's
// from what sonic has actually given out, so that a sentence lasts what the tempo says.
//
// The pitch: sonic scales time by speed / pitch, and a cubic resampler here then
// reads its output at pitch times the rate. (Debian's sonic 0.2 raises the pitch of
// a stream of more than one channel wrongly: the stereo output keeps the old pitch.)
#include "platform/speedy/speedy.h"
#include "platform/speedy/speedy_measure.h"
#include <sonic.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <emmintrin.h>
#include <new>
#include <vector>

struct SpeedyStream {
    sonicStream sonic = nullptr;
    ChunkMeasure measure;
    int rate = 0, channels = 0;
    int chunk = 0;                    // frames per chunk
    float speed = 1.0f, factor = 0.0f, pitch = 1.0f;
    std::vector<float> resample;      // interleaved sonic output not yet read, from frame -1
    double position = 1.0;            // read position in `resample`, in frames
    std::vector<short> transfer;      // samples on their way from sonic
    std::vector<short> pending;       // interleaved frames of the chunk being gathered: a chunk's room
    size_t gathered = 0;              // samples gathered in `pending`
    // The schedule: chunks wait until the window around them is known.
    struct Chunk {
        std::vector<short> frames;
        int count;
        double share;   // its part of the duration, 0.4 (silence) to 1 (an onset)
    };
    std::deque<Chunk> waiting;
    std::vector<std::vector<short>> spare;   // frame buffers of chunks already scheduled, for reuse
    std::deque<double> history;       // shares of the chunks already scheduled
    int lookahead = 0;                // chunks on each side of the window
    double target = 0.0, produced = 0.0;   // output frames asked for and planned
    double given = 0.0;               // output frames sonic gave out, at the output's rate
    // Where the output comes from: each chunk given to sonic, as input frames and
    // the output frames it becomes.
    struct Span {
        double outStart, outFrames, inStart, inFrames;
    };
    std::deque<Span> spans;
    double spanIn = 0.0, spanOut = 0.0;   // input and output frames given to sonic
    double readOut = 0.0;                 // output frames read
};

namespace {

const double kMinSpeed = 0.1, kMaxSpeed = 6.0;
const double kCopyBand = 0.05;
const double kFullUnevenness = 1.25;

// Interleaved floats to sonic's 16-bit samples and back, at its own scale (32767),
// clipped rather than wrapped.
void ToShorts(const float* in, short* out, size_t count)
{
    size_t i = 0;
    const __m128 scale = _mm_set1_ps(32767.0f), low = _mm_set1_ps(-32768.0f);
    for (; i + 8 <= count; i += 8) {
        __m128 a = _mm_min_ps(scale, _mm_max_ps(low, _mm_mul_ps(_mm_loadu_ps(in + i), scale)));
        __m128 b = _mm_min_ps(scale, _mm_max_ps(low, _mm_mul_ps(_mm_loadu_ps(in + i + 4), scale)));
        __m128i packed = _mm_packs_epi32(_mm_cvttps_epi32(a), _mm_cvttps_epi32(b));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), packed);
    }
    for (; i < count; ++i) out[i] = static_cast<short>(std::min(32767.0f, std::max(-32768.0f, in[i] * 32767.0f)));
}

void ToFloats(const short* in, float* out, size_t count)
{
    size_t i = 0;
    const __m128 scale = _mm_set1_ps(1.0f / 32767.0f);
    for (; i + 8 <= count; i += 8) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        __m128i low = _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16), high = _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16);
        _mm_storeu_ps(out + i, _mm_mul_ps(_mm_cvtepi32_ps(low), scale));
        _mm_storeu_ps(out + i + 4, _mm_mul_ps(_mm_cvtepi32_ps(high), scale));
    }
    for (; i < count; ++i) out[i] = in[i] * (1.0f / 32767.0f);
}

// Up to maxFrames frames from sonic as floats; the frames read.
int ReadSonic(SpeedyStream* s, float* out, int maxFrames)
{
    s->transfer.resize(static_cast<size_t>(maxFrames) * s->channels);
    int n = sonicReadShortFromStream(s->sonic, s->transfer.data(), maxFrames);
    if (n > 0) ToFloats(s->transfer.data(), out, static_cast<size_t>(n) * s->channels);
    if (n > 0) s->given += n / static_cast<double>(s->pitch);
    return n;
}

void Push(SpeedyStream* s, short* frames, int count, float speed)
{
    sonicSetSpeed(s->sonic, speed / s->pitch);
    sonicWriteShortToStream(s->sonic, frames, count);
    double out = count / static_cast<double>(speed);
    s->spans.push_back({s->spanOut, out, s->spanIn, static_cast<double>(count)});
    s->spanIn += count;
    s->spanOut += out;
    // Ten seconds of output behind the reading are enough for any caller's queue.
    while (s->spans.size() > 1 && s->spans.front().outStart + s->spans.front().outFrames < s->readOut - 10.0 * s->rate)
        s->spans.pop_front();
}

// The oldest waiting chunk into sonic, its duration set against the mean share of
// the chunks around it (the past half window and the waiting ones), the planned total
// pulled slowly towards what the asked speed gives. Sonic keeps to a speed only on
// average over many pitch periods, and a chunk's speed reaches part of the next one's
// input: what it has given out, against the plan for the input it has had, pulls each
// chunk back to the plan quickly. The pitch stays out of it: sonic's output is counted
// at the rate it is heard.
void ScheduleFront(SpeedyStream* s)
{
    SpeedyStream::Chunk& chunk = s->waiting.front();
    double sum = 0;
    for (double share : s->history) sum += share;
    for (const SpeedyStream::Chunk& c : s->waiting) sum += c.share;
    double mean = sum / static_cast<double>(s->history.size() + s->waiting.size());
    double asked = s->speed, count = chunk.count;
    double planned = count * chunk.share / (mean * asked);
    s->target += count / asked;
    planned -= 0.02 * (s->produced - s->target);
    planned = std::min(count / kMinSpeed, std::max(count / kMaxSpeed, planned));
    double given = s->given + sonicSamplesAvailable(s->sonic) / static_cast<double>(s->pitch);
    double duration = planned - 0.25 * (given - s->produced);
    duration = std::min(count / kMinSpeed, std::max(count / kMaxSpeed, duration));
    s->produced += planned;
    // Near its own rate sonic copies many pitch periods whole for each one it adds or
    // drops (a hundred at 1 % off), long past the chunk: there it copies the chunk.
    double speed = count / std::max(duration, 1e-9);
    if (std::fabs(speed / s->pitch - 1.0) < kCopyBand) speed = s->pitch;
    Push(s, chunk.frames.data(), chunk.count, static_cast<float>(speed));
    s->history.push_back(chunk.share);
    if (static_cast<int>(s->history.size()) > s->lookahead) s->history.pop_front();
    s->spare.push_back(std::move(chunk.frames));
    s->waiting.pop_front();
}

// The gathered chunk (at most `chunk` frames) into the schedule; the gathering starts
// again in an empty buffer.
void ScheduleChunk(SpeedyStream* s)
{
    int count = static_cast<int>(s->gathered / s->channels);
    s->gathered = 0;
    if (s->factor <= 0.0f) {
        while (!s->waiting.empty()) ScheduleFront(s);
        Push(s, s->pending.data(), count, s->speed);
        return;
    }
    SpeedyStream::Chunk chunk;
    chunk.count = count;
    // At the speed of the source there is nothing to speed up or slow down: the
    // unevenness grows with the change of speed, whole from a quarter faster or slower.
    double depth = std::min(1.0, std::fabs(std::log(static_cast<double>(s->speed))) / std::log(kFullUnevenness));
    chunk.share = 1.0 - 0.6 * s->factor * depth * MeasureChunk(s->measure, count);
    chunk.frames.swap(s->pending);   // the chunk keeps the buffer its frames were gathered in
    if (!s->spare.empty()) {
        s->pending.swap(s->spare.back());
        s->spare.pop_back();
    } else {
        s->pending.resize(chunk.frames.size());
    }
    s->waiting.push_back(std::move(chunk));
    while (static_cast<int>(s->waiting.size()) > s->lookahead) ScheduleFront(s);
}

} // namespace

SpeedyStream* speedyCreateStream(int sampleRate, int channels)
{
    if (sampleRate < 1000 || channels < 1) return nullptr;
    SpeedyStream* s = new (std::nothrow) SpeedyStream();
    if (!s) return nullptr;
    s->rate = sampleRate;
    s->channels = channels;
    s->chunk = 256;
    while (s->chunk < sampleRate / 45) s->chunk *= 2;   // 1024 at 44.1 kHz, 2048 at 48 kHz
    s->lookahead = static_cast<int>(2.0 * sampleRate / s->chunk);   // two seconds each side
    s->sonic = sonicCreateStream(sampleRate, channels);
    if (!s->sonic || !MeasureInit(s->measure, s->chunk / 2, channels)) {
        speedyDestroyStream(s);
        return nullptr;
    }
    s->pending.resize(static_cast<size_t>(s->chunk) * channels);
    s->resample.assign(channels, 0.0f);   // frame -1
    return s;
}

void speedyDestroyStream(SpeedyStream* stream)
{
    if (!stream) return;
    if (stream->sonic) sonicDestroyStream(stream->sonic);
    MeasureFree(stream->measure);
    delete stream;
}

void speedySetNonlinearFactor(SpeedyStream* stream, float factor)
{
    if (stream) stream->factor = std::min(1.0f, std::max(0.0f, factor));
}

void speedySetSpeed(SpeedyStream* stream, float speed)
{
    if (stream) stream->speed = static_cast<float>(std::min(kMaxSpeed, std::max(kMinSpeed, static_cast<double>(speed))));
}

void speedySetPitch(SpeedyStream* stream, float pitch)
{
    if (stream) stream->pitch = std::min(20.0f, std::max(0.05f, pitch));
}

namespace {
// Moves what sonic has into the resampler's buffer.
void TakeFromSonic(SpeedyStream* s)
{
    const int step = 4096;
    for (;;) {
        size_t at = s->resample.size();
        s->resample.resize(at + static_cast<size_t>(step) * s->channels);
        int n = ReadSonic(s, s->resample.data() + at, step);
        s->resample.resize(at + static_cast<size_t>(std::max(n, 0)) * s->channels);
        if (n <= 0) break;
    }
}

// Catmull-Rom interpolation of frames read `pitch` apart.
int Resample(SpeedyStream* s, float* out, int maxFrames)
{
    const int ch = s->channels;
    int frames = static_cast<int>(s->resample.size() / ch), made = 0;
    while (made < maxFrames && s->position + 2 < frames) {
        int i = static_cast<int>(s->position);
        float t = static_cast<float>(s->position - i);
        for (int c = 0; c < ch; ++c) {
            float p0 = s->resample[(i - 1) * ch + c], p1 = s->resample[i * ch + c];
            float p2 = s->resample[(i + 1) * ch + c], p3 = s->resample[(i + 2) * ch + c];
            out[made * ch + c] = p1 + 0.5f * t * (p2 - p0 + t * (2 * p0 - 5 * p1 + 4 * p2 - p3 + t * (3 * (p1 - p2) + p3 - p0)));
        }
        ++made;
        s->position += s->pitch;
    }
    int drop = std::min(static_cast<int>(s->position) - 1, frames);
    if (drop > 0) {
        s->resample.erase(s->resample.begin(), s->resample.begin() + static_cast<size_t>(drop) * ch);
        s->position -= drop;
    }
    return made;
}
} // namespace

bool speedyWriteFloatToStream(SpeedyStream* stream, const float* samples, int frames)
{
    if (!stream || frames <= 0) return stream != nullptr;
    size_t chunkSamples = static_cast<size_t>(stream->chunk) * stream->channels;
    const float* end = samples + static_cast<size_t>(frames) * stream->channels;
    while (samples < end) {
        size_t at = stream->gathered;
        size_t take = std::min(chunkSamples - at, static_cast<size_t>(end - samples));
        MeasureGather(stream->measure, samples, static_cast<int>(at / stream->channels),
                      static_cast<int>(take / stream->channels));
        ToShorts(samples, stream->pending.data() + at, take);
        stream->gathered += take;
        samples += take;
        if (stream->gathered == chunkSamples) ScheduleChunk(stream);
    }
    return true;
}

int speedyReadFloatFromStream(SpeedyStream* stream, float* samples, int maxFrames)
{
    if (!stream || maxFrames <= 0) return 0;
    int read;
    if (stream->pitch == 1.0f && stream->resample.size() <= static_cast<size_t>(stream->channels)) {
        read = ReadSonic(stream, samples, maxFrames);   // nothing to resample
    } else {
        TakeFromSonic(stream);
        read = Resample(stream, samples, maxFrames);
    }
    if (read > 0) stream->readOut += read;
    return read;
}

double speedyInputFrameFor(SpeedyStream* stream, double outputFrame)
{
    if (!stream || stream->spans.empty() || outputFrame <= 0) return 0.0;
    const std::deque<SpeedyStream::Span>& spans = stream->spans;
    if (outputFrame < spans.front().outStart) return spans.front().inStart;
    // The last span that starts at or before the frame.
    size_t low = 0, high = spans.size();
    while (high - low > 1) {
        size_t mid = (low + high) / 2;
        (spans[mid].outStart <= outputFrame ? low : high) = mid;
    }
    const SpeedyStream::Span& span = spans[low];
    double into = std::min(1.0, (outputFrame - span.outStart) / std::max(span.outFrames, 1e-9));
    return span.inStart + into * span.inFrames;
}

double speedyOutputFramesRead(SpeedyStream* stream) { return stream ? stream->readOut : 0.0; }

void speedyFlushStream(SpeedyStream* stream)
{
    if (!stream) return;
    if (stream->gathered > 0) {
        ScheduleChunk(stream);
    }
    while (!stream->waiting.empty()) ScheduleFront(stream);
    sonicFlushStream(stream->sonic);
    // At pitch 1 with nothing in the resampler, sonic's output is read as it is (what
    // the resampler would give at a fraction of 0). Otherwise two frames of silence
    // let the resampler reach the last frame.
    if (stream->pitch == 1.0f && stream->resample.size() <= static_cast<size_t>(stream->channels)) return;
    TakeFromSonic(stream);
    if (stream->pitch != 1.0f || stream->resample.size() > static_cast<size_t>(stream->channels))
        stream->resample.insert(stream->resample.end(), 2 * static_cast<size_t>(stream->channels), 0.0f);
}
