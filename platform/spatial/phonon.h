// The 3D-audio library's interface as the program uses it: a context, an HRTF and
// binaural effects that render one mono source for a direction into two ears.
#pragma once
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// Every export and callback below uses this calling convention, so the pointer types match the
// functions in phonon.cpp.
#define IPLCALL __cdecl

// These are opaque handles; phonon.cpp casts its own Context, Hrtf and Effect objects to and from
// them.
typedef struct _IPLContext_t* IPLContext;
typedef struct _IPLHRTF_t* IPLHRTF;
typedef struct _IPLBinauralEffect_t* IPLBinauralEffect;

// FAILURE means a null or invalid argument, INITIALIZATION means the SOFA set could not be read,
// and OUTOFMEMORY means an allocation or FFT plan failed.
typedef enum {
    IPL_STATUS_SUCCESS = 0,
    IPL_STATUS_FAILURE = 1,
    IPL_STATUS_OUTOFMEMORY = 2,
    IPL_STATUS_INITIALIZATION = 3,
} IPLerror;

typedef enum { IPL_LOGLEVEL_INFO = 0, IPL_LOGLEVEL_WARNING = 1, IPL_LOGLEVEL_ERROR = 2, IPL_LOGLEVEL_DEBUG = 3 } IPLLogLevel;
typedef void(IPLCALL* IPLLogFunction)(IPLLogLevel level, const char* message);
typedef void*(IPLCALL* IPLAllocateFunction)(size_t size, size_t alignment);
typedef void(IPLCALL* IPLFreeFunction)(void* memory);

typedef enum { IPL_SIMDLEVEL_SSE2 = 0, IPL_SIMDLEVEL_SSE4 = 1, IPL_SIMDLEVEL_AVX = 2, IPL_SIMDLEVEL_AVX2 = 3 } IPLSIMDLevel;

// Of these fields, iplContextCreate reads only logCallback.
typedef struct {
    unsigned int version;
    IPLLogFunction logCallback;
    IPLAllocateFunction allocateCallback;
    IPLFreeFunction freeCallback;
    IPLSIMDLevel simdLevel;
    int flags;
} IPLContextSettings;

// frameSize fixes the block length: every apply must pass exactly this many samples, and the
// transforms are twice as long. samplingRate turns the set's delays into samples.
typedef struct {
    int samplingRate;
    int frameSize;
} IPLAudioSettings;

typedef enum { IPL_HRTFTYPE_DEFAULT = 0, IPL_HRTFTYPE_SOFA = 1 } IPLHRTFType;
typedef enum { IPL_HRTFNORMTYPE_NONE = 0, IPL_HRTFNORMTYPE_RMS = 1 } IPLHRTFNormType;

// sofaFileName is used only when type is SOFA, and a volume of zero or less is taken as 1.
typedef struct {
    IPLHRTFType type;
    const char* sofaFileName;
    const unsigned char* sofaData;
    int sofaDataSize;
    float volume;
    IPLHRTFNormType normType;
} IPLHRTFSettings;

typedef struct {
    IPLHRTF hrtf;
} IPLBinauralEffectSettings;

typedef struct {
    float x, y, z;
} IPLVector3;

// NEAREST takes the closest measured response; any other value interpolates.
typedef enum { IPL_HRTFINTERPOLATION_NEAREST = 0, IPL_HRTFINTERPOLATION_BILINEAR = 1 } IPLHRTFInterpolation;

typedef struct {
    IPLVector3 direction;   // from the listener to the source: +x right, +y up, -z ahead
    IPLHRTFInterpolation interpolation;
    // This is clamped to 0..1. For example, 0.25 gives each ear 0.25 of the binaural signal plus
    // 0.75 of the mono input.
    float spatialBlend;
    IPLHRTF hrtf;
    float* peakDelays;
} IPLBinauralEffectParams;

// data[c] points at numSamples floats of channel c. Apply reads input channel 0 and writes output
// channels 0 and 1.
typedef struct {
    int numChannels;
    int numSamples;
    float** data;
} IPLAudioBuffer;

// Apply returns TAILCOMPLETE only when it rejects its arguments.
typedef enum { IPL_AUDIOEFFECTSTATE_TAILREMAINING = 0, IPL_AUDIOEFFECTSTATE_TAILCOMPLETE = 1 } IPLAudioEffectState;

#define STEAMAUDIO_VERSION 0x40601u

typedef IPLerror(IPLCALL* PFN_iplContextCreate)(IPLContextSettings* settings, IPLContext* context);
typedef void(IPLCALL* PFN_iplContextRelease)(IPLContext* context);
typedef IPLerror(IPLCALL* PFN_iplHRTFCreate)(IPLContext context, IPLAudioSettings* audio, IPLHRTFSettings* settings,
                                             IPLHRTF* hrtf);
typedef void(IPLCALL* PFN_iplHRTFRelease)(IPLHRTF* hrtf);
typedef IPLerror(IPLCALL* PFN_iplBinauralEffectCreate)(IPLContext context, IPLAudioSettings* audio,
                                                       IPLBinauralEffectSettings* settings, IPLBinauralEffect* effect);
typedef void(IPLCALL* PFN_iplBinauralEffectRelease)(IPLBinauralEffect* effect);
typedef IPLAudioEffectState(IPLCALL* PFN_iplBinauralEffectApply)(IPLBinauralEffect effect, IPLBinauralEffectParams* params,
                                                                 IPLAudioBuffer* in, IPLAudioBuffer* out);
