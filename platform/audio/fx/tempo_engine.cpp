// The SoundTouch-based tempo engine and its output timeline.
#include "platform/audio/fx/tempo_engine.h"
#include <algorithm>
#include <cmath>
#pragma push_macro("_WIN32")
#pragma push_macro("WIN32")
#undef _WIN32
#undef WIN32
#include <soundtouch/SoundTouch.h>
#pragma pop_macro("WIN32")
#pragma pop_macro("_WIN32")

namespace {
const size_t kChunkFrames = 2048;
const double kCrossfadeSeconds = 0.005;
const double kAlignSeconds = 0.02;   // how much of SoundTouch's first output the join may skip
}

bool TempoEngine::Supports(unsigned sampleRate, unsigned channels) {
    return sampleRate > 0 && sampleRate <= 192000 && channels > 0 && channels <= SOUNDTOUCH_MAX_CHANNELS;
}

TempoEngine::TempoEngine(unsigned sampleRate, unsigned channels, Source source, int64_t sourceFrames)
    : rate_(sampleRate ? sampleRate : 44100), channels_(channels ? channels : 1), source_(source),
      sourceFrames_(sourceFrames), st_(new soundtouch::SoundTouch()),
      chunk_(kChunkFrames * channels_), rateFreq_((float)rate_) {
    st_->setSampleRate(rate_);
    st_->setChannels(channels_);
    st_->setTempo(1.0);
    st_->setPitch(1.0);
    st_->setRate(1.0);
    ApplyOptions();
}

TempoEngine::~TempoEngine() {}

void TempoEngine::ApplyOptions() {
    ApplyAntiAliasFilter();
    st_->setSetting(SETTING_AA_FILTER_LENGTH, std::min(128, std::max(8, options_.aaFilterLength)));
    st_->setSetting(SETTING_USE_QUICKSEEK, options_.quickAlgorithm ? 1 : 0);
    st_->setSetting(SETTING_SEQUENCE_MS, std::max(0, options_.sequenceMs));
    st_->setSetting(SETTING_SEEKWINDOW_MS, std::max(0, options_.seekWindowMs));
    st_->setSetting(SETTING_OVERLAP_MS, std::max(0, options_.overlapMs));
}

// SoundTouch resamples (rate times pitch) ahead of the stretch even when that rate is
// exactly 1; its anti-alias filter then has one tap (a plain delay) yet costs about a
// fifth of all the work. So the filter runs only while the rate or pitch is changed.
void TempoEngine::ApplyAntiAliasFilter() {
    bool resampled = pitch_ != 0.0f || rateFreq_ != (float)rate_;
    bool on = options_.aaFilter && resampled;
    if (on == filterOn_) return;
    st_->setSetting(SETTING_USE_AA_FILTER, on ? 1 : 0);
    filterOn_ = on;
}

double TempoEngine::Speed() const {
    return (1.0 + tempo_ / 100.0) * (rateFreq_ / rate_);
}

void TempoEngine::Rescale(double oldSpeed) {
    double s = Speed();
    if (s > 0 && oldSpeed > 0) outPos_ = outPos_ * oldSpeed / s;
}

bool TempoEngine::Unchanged() const {
    return tempo_ == 0.0f && pitch_ == 0.0f && rateFreq_ == (float)rate_;
}

// SoundTouch takes over from the next frame of the source, faded in over it when
// frames have already passed; back at the unchanged settings it goes on until the next
// seek (it holds music the source has passed).
void TempoEngine::LeavePassThrough() {
    if (!passing_ || Unchanged()) return;
    passing_ = false;
    st_->clear();
    crossRaw_.clear();
    held_.clear();
    heldAt_ = 0;
    crossFrames_ = passed_ ? (size_t)(rate_ * kCrossfadeSeconds) : 0;
}

void TempoEngine::SetTempo(float percent) {
    double old = Speed();
    tempo_ = std::min(900.0f, std::max(-90.0f, percent));
    st_->setTempo(1.0 + tempo_ / 100.0);
    Rescale(old);
    LeavePassThrough();
}

void TempoEngine::SetPitch(float semitones) {
    pitch_ = std::min(48.0f, std::max(-48.0f, semitones));
    st_->setPitchSemiTones((double)pitch_);
    ApplyAntiAliasFilter();
    LeavePassThrough();
}

void TempoEngine::SetRateFreq(float hz) {
    double old = Speed();
    float lo = rate_ * 0.05f, hi = rate_ * 20.0f;
    rateFreq_ = std::min(hi, std::max(lo, hz));
    st_->setRate(rateFreq_ / rate_);
    ApplyAntiAliasFilter();
    Rescale(old);
    LeavePassThrough();
}

int64_t TempoEngine::Length() const {
    if (sourceFrames_ < 0) return -1;
    return (int64_t)std::floor(sourceFrames_ / Speed() + 0.5);
}

bool TempoEngine::Seek(int64_t outFrame) {
    if (outFrame < 0) outFrame = 0;
    int64_t len = Length();
    if (len >= 0 && outFrame > len) outFrame = len;
    uint64_t src = (uint64_t)std::floor(outFrame * Speed() + 0.5);
    if (sourceFrames_ >= 0 && (int64_t)src > sourceFrames_) src = (uint64_t)sourceFrames_;
    if (!source_.seek(source_.ctx, src)) return false;
    st_->clear();
    passing_ = Unchanged();
    passed_ = false;
    crossFrames_ = 0;
    held_.clear();
    heldAt_ = 0;
    outPos_ = (double)outFrame;
    sourceEnded_ = false;
    flushed_ = false;
    atEnd_ = false;
    if (options_.preventClick) {
        fadeLength_ = fadeLeft_ = rate_ / 200;   // 5 ms
    }
    return true;
}

// The source's frames as they are.
size_t TempoEngine::PassThrough(float* out, size_t frames) {
    size_t done = 0;
    while (done < frames) {
        bool ended = false;
        size_t n = source_.pull(source_.ctx, out + done * channels_, frames - done, &ended);
        if (n == 0) {
            if (ended) sourceEnded_ = flushed_ = atEnd_ = true;
            break;   // or nothing ready yet: the caller comes back later
        }
        done += n;
    }
    outPos_ += done;
    if (done > 0) passed_ = true;
    return done;
}

// The join after the pass-through: SoundTouch's first output starts a little later in
// the music and at another phase, which would click. Of its first frames the ones
// that match the source's own next frames best are faded in over those (as SoundTouch
// joins its own pieces); what comes before them is skipped. The result waits in held_.
void TempoEngine::Join() {
    size_t align = (size_t)(rate_ * kAlignSeconds);
    size_t n = std::min(crossFrames_, crossRaw_.size() / channels_);   // less when the source ended at once
    std::vector<float> first((align + crossFrames_) * channels_);
    size_t got = st_->receiveSamples(first.data(), (unsigned)(align + crossFrames_));
    size_t best = 0;
    double bestScore = -1e30;
    for (size_t d = 0; d + n <= got; d++) {
        double sum = 0, energy = 1e-9;
        for (size_t i = 0; i < n * channels_; i++) {
            float v = first[d * channels_ + i];
            sum += v * crossRaw_[i];
            energy += v * v;
        }
        double score = sum / std::sqrt(energy);
        if (score > bestScore) { bestScore = score; best = d; }
    }
    held_.assign(first.begin() + best * channels_, first.begin() + got * channels_);
    heldAt_ = 0;
    for (size_t i = 0; i < n && i < got - best; i++) {
        float g = (float)i / n;
        for (unsigned c = 0; c < channels_; c++) {
            float& v = held_[i * channels_ + c];
            v = v * g + crossRaw_[i * channels_ + c] * (1.0f - g);
        }
    }
    crossFrames_ = 0;
    crossRaw_.clear();
}

size_t TempoEngine::Read(float* out, size_t frames) {
    size_t done = 0;
    if (passing_) done = PassThrough(out, frames);
    int64_t len = Length();
    while (!passing_ && done < frames) {
        // Stop at the end of the timeline: SoundTouch's flush pads with silence.
        size_t want = frames - done;
        if (sourceEnded_ && len >= 0) {
            double left = (double)len - outPos_;
            if (left < 1.0) { atEnd_ = true; break; }
            want = std::min(want, (size_t)left);
        }
        if (heldAt_ < held_.size()) {
            size_t n = std::min(want, (held_.size() - heldAt_) / channels_);
            std::copy(held_.begin() + heldAt_, held_.begin() + heldAt_ + n * channels_, out + done * channels_);
            heldAt_ += n * channels_;
            done += n;
            outPos_ += n;
            continue;
        }
        if (crossFrames_ > 0 && (flushed_ || (st_->numSamples() >= crossFrames_ + (size_t)(rate_ * kAlignSeconds) &&
                                              crossRaw_.size() >= crossFrames_ * channels_))) {
            Join();
            continue;
        }
        unsigned got = crossFrames_ > 0 ? 0 : st_->receiveSamples(out + done * channels_, (unsigned)want);
        if (got > 0) {
            done += got;
            outPos_ += got;
            continue;
        }
        if (flushed_) { atEnd_ = true; break; }
        bool ended = false;
        size_t n = source_.pull(source_.ctx, chunk_.data(), kChunkFrames, &ended);
        if (n == 0) {
            if (!ended) break;   // nothing ready yet: the caller comes back later
            sourceEnded_ = true;
            flushed_ = true;
            st_->flush();
            continue;
        }
        if (crossFrames_ > 0 && crossRaw_.size() < crossFrames_ * channels_)
            crossRaw_.insert(crossRaw_.end(), chunk_.begin(),
                             chunk_.begin() + std::min(n, crossFrames_ - crossRaw_.size() / channels_) * channels_);
        st_->putSamples(chunk_.data(), (unsigned)n);
    }
    if (fadeLeft_ > 0) {
        size_t n = std::min((size_t)fadeLeft_, done);
        for (size_t i = 0; i < n; i++) {
            float g = (float)(fadeLength_ - fadeLeft_ + i) / fadeLength_;
            for (unsigned c = 0; c < channels_; c++) out[i * channels_ + c] *= g;
        }
        fadeLeft_ -= (unsigned)n;
    }
    return done;
}
