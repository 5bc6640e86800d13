// Convolution reverb.
#include "playback/convolution.h"
bool LoadImpulseResponse(const WString&) { return false; }
