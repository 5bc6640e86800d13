// The message box and shell start of the updates, and their test replacements.
#include "updates/update_seams.h"
#include <shellapi.h>
#include <atomic>

namespace {

int RealMessageBox(HWND owner, const WString& text, const WString& caption, UINT flags)
{
    return MessageBoxW(owner, text.c_str(), caption.c_str(), flags);
}

INT_PTR RealLaunch(const WString& file, const WString& parameters, const WString& folder, int show)
{
    // ShellExecuteW returns an HINSTANCE that holds a status number, so it is cast to INT_PTR for
    // the caller's "above 32" test; an empty parameters or folder string is passed as null rather
    // than as an empty string.
    return reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, TEXT("open"), file.c_str(),
                                                   parameters.empty() ? nullptr : parameters.c_str(),
                                                   folder.empty() ? nullptr : folder.c_str(), show));
}

// The pointers are atomic because a test may swap them while another thread is calling through
// them; each call loads the pointer once and uses it.
std::atomic<UpdateMessageBoxFn> g_messageBox{RealMessageBox};
std::atomic<UpdateLaunchFn> g_launch{RealLaunch};

}  // namespace

int UpdateMessageBox(HWND owner, const WString& text, const WString& caption, UINT flags)
{
    return g_messageBox.load()(owner, text, caption, flags);
}

INT_PTR UpdateLaunch(const WString& file, const WString& parameters, const WString& folder, int show)
{
    return g_launch.load()(file, parameters, folder, show);
}

// Null puts the real function back, so the stored pointer is never null and the callers above need
// no check.
void SetUpdateMessageBoxForTests(UpdateMessageBoxFn fn) { g_messageBox = fn ? fn : RealMessageBox; }
void SetUpdateLaunchForTests(UpdateLaunchFn fn) { g_launch = fn ? fn : RealLaunch; }
