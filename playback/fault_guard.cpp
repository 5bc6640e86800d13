// The fault guard: structured exception handling where the compiler has it, and
// elsewhere (gcc under winelib and mingw) a vectored exception handler that jumps
// back to the guarded call on the faulting thread.
#include "playback/fault_guard.h"

namespace {
// Error-class system codes (0xC...), not the 0xE... codes of C++ exceptions,
// which a library may throw and catch inside itself.
bool IsFault(DWORD code) { return (code & 0xF0000000u) == 0xC0000000u; }
} // namespace

#if defined(_MSC_VER)

namespace {
int Filter(DWORD code, DWORD* out)
{
    if (!IsFault(code)) return EXCEPTION_CONTINUE_SEARCH;
    *out = code;
    return EXCEPTION_EXECUTE_HANDLER;
}
} // namespace

bool RunCatchingFaults(void (*work)(void*), void* context, DWORD* code)
{
    DWORD caught = 0;
    __try {
        work(context);
    } __except (Filter(GetExceptionCode(), &caught)) {
        if (code) *code = caught;
        return false;
    }
    return true;
}

#else

namespace {
struct GuardFrame {
    void* jump[5];
    DWORD code;
};
thread_local GuardFrame* t_frame = nullptr;

LONG CALLBACK OnException(EXCEPTION_POINTERS* info)
{
    GuardFrame* frame = t_frame;
    DWORD code = info->ExceptionRecord->ExceptionCode;
    if (!frame || !IsFault(code)) return EXCEPTION_CONTINUE_SEARCH;
    frame->code = code;
    t_frame = nullptr;
    __builtin_longjmp(frame->jump, 1);
}
} // namespace

bool RunCatchingFaults(void (*work)(void*), void* context, DWORD* code)
{
    static PVOID handler = AddVectoredExceptionHandler(1, OnException);
    if (!handler) {
        work(context);
        return true;
    }
    GuardFrame frame = {};
    GuardFrame* outer = t_frame;
    if (__builtin_setjmp(frame.jump) == 0) {
        t_frame = &frame;
        work(context);
        t_frame = outer;
        return true;
    }
    t_frame = outer;
    if (code) *code = frame.code;
    return false;
}

#endif
