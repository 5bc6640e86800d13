// The current tempo processor, the factory and the fall-back to SoundTouch.
#include "playback/tempo/tempo_processor.h"
#include "base/log.h"
#include "playback/tempo/signalsmith_processor.h"
#include "playback/tempo/soundtouch_processor.h"
#include "playback/tempo/speedy_processor.h"
#include <new>

// This is the single current processor. It is created on demand and deleted only by
// DestroyTempoProcessor.
static TempoProcessor* g_tempoProcessor = nullptr;
static TempoProcessorType g_tempoProcessorType = TempoProcessorSoundTouch;

void SetTempoAlgorithm(int type)
{
    // A value out of range, such as 5 or -1, is stored as SoundTouch.
    g_tempoProcessorType = (type >= 0 && type <= 2) ? static_cast<TempoProcessorType>(type) : TempoProcessorSoundTouch;
}

int GetTempoAlgorithm() { return g_tempoProcessorType; }

TempoProcessor* CreateTempoProcessor(TempoProcessorType type)
{
    switch (type) {
    case TempoProcessorSpeedy: return new (std::nothrow) SpeedyProcessor();
    case TempoProcessorSignalsmith: return new (std::nothrow) SignalsmithProcessor();
    default: return new (std::nothrow) SoundTouchProcessor();
    }
}

TempoProcessor* GetTempoProcessor()
{
    // A null result, when memory runs out, is not kept, so the next call tries again.
    if (!g_tempoProcessor) g_tempoProcessor = CreateTempoProcessor(g_tempoProcessorType);
    return g_tempoProcessor;
}

void DestroyTempoProcessor()
{
    if (!g_tempoProcessor) return;
    // Free comes before delete so the processor's output, and the source that goes with it, are
    // released.
    g_tempoProcessor->Free();
    delete g_tempoProcessor;
    g_tempoProcessor = nullptr;
}

static DWORD CreateWithCurrentKind(DWORD source, float sampleRate, float tempo, float pitch)
{
    // Each call starts from a new processor of the stored kind; the old one is destroyed first.
    DestroyTempoProcessor();
    TempoProcessor* processor = GetTempoProcessor();
    if (!processor) return 0;
    // Tempo and pitch are set before Create so that Create applies them; rate stays at the new
    // processor's default.
    processor->SetTempo(tempo);
    processor->SetPitch(pitch);
    return processor->Create(source, sampleRate);
}

DWORD CreateTempoOutput(int algorithm, DWORD source, float sampleRate, float tempo, float pitch)
{
    SetTempoAlgorithm(algorithm);
    DWORD output = CreateWithCurrentKind(source, sampleRate, tempo, pitch);
    // A SoundTouch failure is final. For example, algorithm 1 failing falls through to a
    // SoundTouch attempt, while algorithm 0 failing returns 0.
    if (output || g_tempoProcessorType == TempoProcessorSoundTouch) return output;
    // The user is not told (the item plays all the same), the log is.
    LogFormat("Tempo", "processor %d could not start; SoundTouch plays", algorithm);
    // This also makes later GetTempoProcessor calls create SoundTouch processors.
    SetTempoAlgorithm(TempoProcessorSoundTouch);
    return CreateWithCurrentKind(source, sampleRate, tempo, pitch);
}
