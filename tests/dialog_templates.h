// Dialogs for tests: a template built in memory from a few controls, the ids of every
// dialog resource linked into the test program, a procedure that fills nothing, and the
// class and text of a control. Include after gtest_win.h.
#pragma once
#include <windows.h>
#include <string>
#include <vector>
#include "base/text.h"

inline INT_PTR CALLBACK PlainProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

inline std::string ClassOf(HWND window)
{
    WCHAR cls[64] = {0};
    GetClassNameW(window, cls, 64);
    return WideToUtf8(cls);
}

inline std::string TextOf(HWND window)
{
    WCHAR text[512] = {0};
    GetWindowTextW(window, text, 512);
    return WideToUtf8(text);
}

// A dialog template in memory (no visible style, 8-point "MS Shell Dlg", sizes in
// dialog units), for CreateDialogIndirectParamW.
class DialogTemplate {
public:
    DialogTemplate(const char16_t* caption, short cx, short cy)
    {
        DWORD style = DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
        Dword(style);
        Dword(0);
        countAt_ = words_.size();
        words_.push_back(0);   // control count
        for (short v : {short(0), short(0), cx, cy}) words_.push_back(static_cast<WORD>(v));
        words_.push_back(0);   // no menu
        words_.push_back(0);   // the standard class
        Text(caption);
        words_.push_back(8);
        Text(u"MS Shell Dlg");
    }
    // A visible child; `cls` a class name such as u"Button".
    void Add(const char16_t* cls, const char16_t* text, int id, DWORD style, short x, short y, short cx, short cy)
    {
        if (words_.size() % 2) words_.push_back(0);   // items start on a DWORD
        Dword(style | WS_CHILD | WS_VISIBLE);
        Dword(0);
        for (short v : {x, y, cx, cy}) words_.push_back(static_cast<WORD>(v));
        words_.push_back(static_cast<WORD>(id));
        Text(cls);
        Text(text);
        words_.push_back(0);   // no creation data
        ++words_[countAt_];
    }
    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

private:
    void Dword(DWORD v)
    {
        words_.push_back(LOWORD(v));
        words_.push_back(HIWORD(v));
    }
    void Text(const char16_t* s)
    {
        for (; *s; ++s) words_.push_back(static_cast<WORD>(*s));
        words_.push_back(0);
    }
    std::vector<WORD> words_;
    size_t countAt_ = 0;
};

inline BOOL CALLBACK CollectDialogId(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param)
{
    if (IS_INTRESOURCE(name))
        reinterpret_cast<std::vector<int>*>(param)->push_back(static_cast<int>(reinterpret_cast<ULONG_PTR>(name)));
    return TRUE;
}

// The ids of the dialog resources of this program, in resource order.
inline std::vector<int> DialogResourceIds()
{
    std::vector<int> ids;
    EnumResourceNamesW(GetModuleHandleW(nullptr), RT_DIALOG, CollectDialogId, reinterpret_cast<LONG_PTR>(&ids));
    return ids;
}
