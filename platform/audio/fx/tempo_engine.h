// Tempo, pitch and rate change of a float frame source over SoundTouch, keeping a
// timeline in output frames: its length is the source's divided by the speed, a seek
// maps back to the source, and a speed change rescales the position. Unchanged (tempo
// 0, pitch 0, its own rate) from the start or a seek, the samples pass through as they
// are; the first change crossfades into SoundTouch's output.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace soundtouch { class SoundTouch; }

struct TempoOptions {
    bool aaFilter = true;
    int aaFilterLength = 64;
    bool quickAlgorithm = false;
    int sequenceMs = 0;      // 0 = SoundTouch's automatic choice
    int seekWindowMs = 0;
    int overlapMs = 8;
    bool preventClick = false;
};

class TempoEngine {
public:
    // Where the samples come from: `pull` fills up to `frames` frames and returns the
    // frames written; 0 with *ended set at the end, 0 without it when nothing is ready
    // yet (a network source waiting for data). `seek` moves the source to a frame.
    struct Source {
        size_t (*pull)(void* ctx, float* out, size_t frames, bool* ended);
        bool (*seek)(void* ctx, uint64_t frame);
        void* ctx;
    };

    // SoundTouch refuses (throws for) rates above 192 kHz and more than 16 channels.
    static bool Supports(unsigned sampleRate, unsigned channels);
    TempoEngine(unsigned sampleRate, unsigned channels, Source source, int64_t sourceFrames);
    ~TempoEngine();

    void SetTempo(float percent);
    void SetPitch(float semitones);
    void SetRateFreq(float hz);          // the rate the source is read at; its own rate = unchanged
    float Tempo() const { return tempo_; }
    float Pitch() const { return pitch_; }
    float RateFreq() const { return rateFreq_; }
    TempoOptions& Options() { return options_; }
    void ApplyOptions();

    // Output frames; fewer than asked at the end (AtEnd), or while the source has
    // nothing ready.
    size_t Read(float* out, size_t frames);
    bool AtEnd() const { return atEnd_; }
    // Length and position in output frames; -1 when the source length is unknown.
    int64_t Length() const;
    int64_t Position() const { return (int64_t)outPos_; }
    bool Seek(int64_t outFrame);
    double Speed() const;   // source frames per output frame

private:
    bool Unchanged() const;
    void LeavePassThrough();
    size_t PassThrough(float* out, size_t frames);
    void Join();
    void Rescale(double oldSpeed);
    void ApplyAntiAliasFilter();
    unsigned rate_, channels_;
    Source source_;
    int64_t sourceFrames_;
    std::unique_ptr<soundtouch::SoundTouch> st_;
    std::vector<float> chunk_;
    TempoOptions options_;
    float tempo_ = 0.0f, pitch_ = 0.0f, rateFreq_;
    double outPos_ = 0;        // output frames on the current timeline
    bool sourceEnded_ = false;
    bool flushed_ = false;
    bool atEnd_ = false;
    bool filterOn_ = true;     // SoundTouch's own default
    unsigned fadeLeft_ = 0;    // frames of fade-in still to apply after a seek
    unsigned fadeLength_ = 0;
    bool passing_ = true;      // samples pass unchanged (nothing changed since the start or a seek)
    bool passed_ = false;      // and some have
    // Leaving the pass-through (see Join): the source's own frames after that point,
    // the length of the crossfade still to make (0 when none), and the joined frames
    // waiting to be handed out.
    std::vector<float> crossRaw_;
    size_t crossFrames_ = 0;
    std::vector<float> held_;
    size_t heldAt_ = 0;
};
