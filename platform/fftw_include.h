// FFTW's header for code built with winelib as well as for Windows: fftw3.h declares
// its functions __cdecl under _WIN32, which winelib takes for the Windows calling
// convention, while the native library uses the Unix one.
#pragma once
#ifdef __WINE__
#pragma push_macro("_WIN32")
#pragma push_macro("__WIN32__")
#undef _WIN32
#undef __WIN32__
#include <fftw3.h>
#pragma pop_macro("__WIN32__")
#pragma pop_macro("_WIN32")
#else
#include <fftw3.h>
#endif
