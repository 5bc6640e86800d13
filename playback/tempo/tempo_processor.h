// The tempo/pitch processor family: the interface every processor implements,
// the factory, the one current instance, and building the played stream on a
// decoding stream with the fall-back to the SoundTouch processor.
#pragma once
#include <windows.h>

enum TempoProcessorType : int {
    TempoProcessorSoundTouch = 0,
    TempoProcessorSpeedy = 1,
    TempoProcessorSignalsmith = 2,
};

// Sits between a float decoding stream (the source) and the stream that is played
// (the output). Tempo, pitch and rate may be set before Create; they are kept and
// applied when the output is built. Callers ask IsActive before any position call.
class TempoProcessor {
public:
    virtual ~TempoProcessor() = default;
    // Builds the output on the source; 0 on failure.
    virtual DWORD Create(DWORD source, float sampleRate) = 0;
    // Frees the output and forgets the source.
    virtual void Free() = 0;
    virtual void SetTempo(float percent) = 0;     // percent change, 0 = unchanged
    virtual void SetPitch(float semitones) = 0;
    virtual void SetRate(float factor) = 0;       // 1 = unchanged
    virtual float GetTempo() = 0;
    virtual float GetPitch() = 0;
    virtual float GetRate() = 0;
    virtual bool IsActive() = 0;                  // there is a working output
    virtual TempoProcessorType GetType() = 0;
    virtual double GetLength() = 0;               // seconds
    virtual double GetPosition() = 0;             // seconds
    virtual void SetPosition(double seconds) = 0;
    virtual DWORD GetSourceChannel() = 0;

protected:
    DWORD source_ = 0;
    DWORD output_ = 0;
};

// Stores the kind the next creation uses; values outside 0..2 store 0.
void SetTempoAlgorithm(int type);
int GetTempoAlgorithm();
// 1 makes a Speedy, 2 a Signalsmith, anything else a SoundTouch processor; null
// only when memory runs out.
TempoProcessor* CreateTempoProcessor(TempoProcessorType type);
// The current processor, created with the stored kind when there is none.
TempoProcessor* GetTempoProcessor();
// Frees and destroys the current processor; there is none afterwards.
void DestroyTempoProcessor();

// For a local file: a new processor of kind `algorithm` gets tempo and pitch and
// builds the output on `source`; when that kind is not SoundTouch and fails, a
// SoundTouch processor tries once more with the same values (the stored kind is
// then SoundTouch, the setting is left alone). Returns the output, 0 on failure.
DWORD CreateTempoOutput(int algorithm, DWORD source, float sampleRate, float tempo, float pitch);
