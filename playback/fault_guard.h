// Runs a piece of work so that a processor fault inside it (an access violation, an
// illegal instruction, a failed delay-load: any error-class exception) ends the work
// and is reported by its code instead of ending the program.
#pragma once
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// True when `work` ran to its end; false with the exception's code in *code when a
// fault ended it. Whatever the work held when it faulted stays held.
bool RunCatchingFaults(void (*work)(void*), void* context, DWORD* code);
