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

void TempoEngine::SetTempo(float percent) {
    double old = Speed();
    tempo_ = std::min(900.0f, std::max(-90.0f, percent));
    st_->setTempo(1.0 + tempo_ / 100.0);
    Rescale(old);
}

void TempoEngine::SetPitch(float semitones) {
    pitch_ = std::min(48.0f, std::max(-48.0f, semitones));
    st_->setPitchSemiTones((double)pitch_);
    ApplyAntiAliasFilter();
}

void TempoEngine::SetRateFreq(float hz) {
    double old = Speed();
    float lo = rate_ * 0.05f, hi = rate_ * 20.0f;
    rateFreq_ = std::min(hi, std::max(lo, hz));
    st_->setRate(rateFreq_ / rate_);
    ApplyAntiAliasFilter();
    Rescale(old);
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
    outPos_ = (double)outFrame;
    sourceEnded_ = false;
    flushed_ = false;
    atEnd_ = false;
    if (options_.preventClick) {
        fadeLength_ = fadeLeft_ = rate_ / 200;   // 5 ms
    }
    return true;
}

size_t TempoEngine::Read(float* out, size_t frames) {
    size_t done = 0;
    int64_t len = Length();
    while (done < frames) {
        // Stop at the end of the timeline: SoundTouch's flush pads with silence.
        size_t want = frames - done;
        if (sourceEnded_ && len >= 0) {
            double left = (double)len - outPos_;
            if (left < 1.0) { atEnd_ = true; break; }
            want = std::min(want, (size_t)left);
        }
        unsigned got = st_->receiveSamples(out + done * channels_, (unsigned)want);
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
