// Audio engine start-up, output devices and add-ons.
#pragma once
#include <windows.h>
bool InitAudio(HWND mainWindow);
void ShutdownAudio();
