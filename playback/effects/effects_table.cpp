// The constant table of the 38 effect parameters: name, unit, range, step,
// default, group and the key under which [DSPParams] keeps the value.
#include "playback/effects/effects.h"

// Row i must have id i: effects.cpp stores each default at g_effectParamValues[row.id] and loops
// ids 4 to 37 through FindEffectParamInfo. Rows 0 to 3 are the only ones with group -1 and a null
// key, which is why the [DSPParams] load and save start at 4. Volume's max of 4 is replaced by
// EffectParamMax (1 without AllowAmplify). Rows 33 and 34 act as switches, on at 0.5 and above, so
// Rear Speaker defaults to on. The HF ratio is saved with three decimals because two would turn
// 0.555 into 0.56. Percentages are divided by 100 in the chain, so Reverb Mix 30 becomes a wet
// level of 0.9.
const EffectParamInfo g_effectParamTable[kEffectParamCount] = {
    // id  name                 unit          min      max    step   default group  [DSPParams] key
    {0,  "Volume",          "%",          0.0f,    4.0f,    0.02f, 1.0f,    -1, nullptr},
    {1,  "Pitch",           " semitones", -12.0f,  12.0f,   1.0f,  0.0f,    -1, nullptr},
    {2,  "Tempo",           "%",          -75.0f,  200.0f,  5.0f,  0.0f,    -1, nullptr},
    {3,  "Rate",            "x",          0.25f,   4.0f,    0.01f, 1.0f,    -1, nullptr},
    {4,  "Reverb Mix",      "%",          0.0f,    100.0f,  5.0f,  30.0f,   0,  "ReverbMix"},
    {5,  "Reverb Room",     "%",          0.0f,    100.0f,  5.0f,  50.0f,   0,  "ReverbRoom"},
    {6,  "Reverb Damp",     "%",          0.0f,    100.0f,  5.0f,  50.0f,   0,  "ReverbDamp"},
    {7,  "DX8 Reverb Time", "ms",         1.0f,    3000.0f, 100.0f, 1000.0f, 0, "DX8ReverbTime"},
    {8,  "DX8 HF Ratio",    "",           0.001f,  0.999f,  0.1f,  0.5f,    0,  "DX8ReverbHFRatio"},
    {9,  "DX8 Reverb Mix",  "dB",         -96.0f,  0.0f,    3.0f,  -10.0f,  0,  "DX8ReverbMix"},
    {10, "I3DL2 Room",      "mB",         -10000.0f, 0.0f,  500.0f, -1000.0f, 0, "I3DL2Room"},
    {11, "I3DL2 Decay",     "s",          0.1f,    20.0f,   0.5f,  1.49f,   0,  "I3DL2DecayTime"},
    {12, "I3DL2 Diffusion", "%",          0.0f,    100.0f,  5.0f,  100.0f,  0,  "I3DL2Diffusion"},
    {13, "I3DL2 Density",   "%",          0.0f,    100.0f,  5.0f,  100.0f,  0,  "I3DL2Density"},
    {14, "Echo Delay",      "ms",         10.0f,   2000.0f, 50.0f, 300.0f,  1,  "EchoDelay"},
    {15, "Echo Feedback",   "%",          0.0f,    90.0f,   5.0f,  40.0f,   1,  "EchoFeedback"},
    {16, "Echo Mix",        "%",          0.0f,    100.0f,  5.0f,  30.0f,   1,  "EchoMix"},
    {17, "EQ Preamp",       "dB",         -15.0f,  0.0f,    1.0f,  0.0f,    2,  "EQPreamp"},
    {18, "EQ Bass",         "dB",         -15.0f,  15.0f,   1.0f,  0.0f,    2,  "EQBass"},
    {19, "EQ Mid",          "dB",         -15.0f,  15.0f,   1.0f,  0.0f,    2,  "EQMid"},
    {20, "EQ Treble",       "dB",         -15.0f,  15.0f,   1.0f,  0.0f,    2,  "EQTreble"},
    {21, "Comp Threshold",  "dB",         -60.0f,  0.0f,    3.0f,  -20.0f,  3,  "CompThreshold"},
    {22, "Comp Ratio",      ":1",         1.0f,    20.0f,   1.0f,  4.0f,    3,  "CompRatio"},
    {23, "Comp Attack",     "ms",         0.01f,   500.0f,  10.0f, 20.0f,   3,  "CompAttack"},
    {24, "Comp Release",    "ms",         10.0f,   2000.0f, 50.0f, 200.0f,  3,  "CompRelease"},
    {25, "Comp Gain",       "dB",         -20.0f,  20.0f,   1.0f,  0.0f,    3,  "CompGain"},
    {26, "Stereo Width",    "%",          0.0f,    200.0f,  10.0f, 100.0f,  4,  "StereoWidth"},
    {27, "Center Cancel",   "%",          -100.0f, 100.0f,  10.0f, 0.0f,    5,  "CenterCancel"},
    {28, "Conv Mix",        "%",          0.0f,    100.0f,  5.0f,  50.0f,   6,  "ConvolutionMix"},
    {29, "Conv Gain",       "dB",         -20.0f,  20.0f,   1.0f,  0.0f,    6,  "ConvolutionGain"},
    {30, "3D Blend",        "%",          0.0f,    100.0f,  5.0f,  100.0f,  7,  "SpatialBlend"},
    {31, "3D Width",        " deg",       15.0f,   90.0f,   5.0f,  45.0f,   7,  "SpatialWidth"},
    {32, "3D Rotation",     " deg",       -180.0f, 180.0f,  5.0f,  0.0f,    7,  "SpatialRotation"},
    {33, "3D Mode",         "",           0.0f,    1.0f,    1.0f,  0.0f,    7,  "SpatialMode"},
    {34, "3D Rear Speaker", "",           0.0f,    1.0f,    1.0f,  1.0f,    7,  "SpatialRearCenter"},
    {35, "3D Listener X",   "",           -50.0f,  50.0f,   1.0f,  0.0f,    7,  "SpatialX"},
    {36, "3D Listener Y",   "",           -50.0f,  50.0f,   1.0f,  0.0f,    7,  "SpatialY"},
    {37, "3D Listener Z",   "",           -50.0f,  50.0f,   1.0f,  0.0f,    7,  "SpatialZ"},
};

// Indexed by EffectGroup, so the order must match that enum from Reverb at 0 to SpatialAudio at 7.
// The Reverb flag is stored, but whether reverb runs is decided by the reverb algorithm, not this
// flag.
const char* const g_effectGroupSettingsKeys[kEffectGroupCount] = {
    "Reverb", "Echo", "EQ", "Compressor", "StereoWidth", "CenterCancel", "Convolution", "SpatialAudio",
};
