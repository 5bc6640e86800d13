// The speech speed-up kit's measure of a chunk: its mono spectrum at half the rate,
// gathered as the chunk's frames arrive, gives how compressible the chunk is.
#pragma once
#include <kiss_fftr.h>
#include <vector>

struct ChunkMeasure {
    kiss_fftr_cfg fft = nullptr;
    int transform = 0;                  // the spectrum's size: half a chunk
    int channels = 0;
    std::vector<float> window, mono;    // mono: the chunk's windowed pairs of frames
    std::vector<float> odd;             // the first frame of a pair whose second has not come
    std::vector<kiss_fft_cpx> spectrum;
    std::vector<float> power, magnitude, previous, rise;
    bool havePrevious = false;
    double peakDb = -100.0;             // decaying peak of the chunk levels
};

// For chunks of 2 x `transform` frames of `channels` channels; false when memory runs out.
bool MeasureInit(ChunkMeasure& m, int transform, int channels);
void MeasureFree(ChunkMeasure& m);
// Frames `at` .. `at + count` of the chunk being gathered (interleaved floats).
void MeasureGather(ChunkMeasure& m, const float* frames, int at, int count);
// How compressible the gathered chunk of `count` frames is, 0 (a transient) to 1
// (silence); the next chunk is gathered from frame 0 again.
double MeasureChunk(ChunkMeasure& m, int count);
