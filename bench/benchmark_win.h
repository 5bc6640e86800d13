// Google Benchmark included the way winelib needs it: a POSIX build of the
// library, so its header must not see the Windows macros. Include before windows.h.
#pragma once
#pragma push_macro("_WIN32")
#pragma push_macro("WIN32")
#pragma push_macro("_WIN64")
#undef _WIN32
#undef WIN32
#undef _WIN64
#include <benchmark/benchmark.h>
#pragma pop_macro("_WIN64")
#pragma pop_macro("WIN32")
#pragma pop_macro("_WIN32")
