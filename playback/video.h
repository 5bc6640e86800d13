// The video engine over libmpv and full screen.
#pragma once
#include <windows.h>
void ShutdownMpv();
bool IsFullscreen();
