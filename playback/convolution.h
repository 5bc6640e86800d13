// The convolution reverb and its impulse response.
#pragma once
#include "app/text.h"
bool LoadImpulseResponse(const WString& path);
