// What a screen reader says when the focused control changes under the keys: a list's
// or combo box's new item, a check box's new state, a tab strip's new page, a slider's
// position, and in an edit the typed or deleted text, the character, word or line the
// caret reaches and what a selection takes in.
#pragma once
#include "app/text.h"
#include <vector>

// The parts of a control's state that its changes are read from.
struct ControlSnapshot {
    HWND control = nullptr;
    int item = -1;          // list caret, combo choice, tab page, slider or progress position
    int count = 0;          // items of a list, combo box or tab strip
    int selected = -1;      // a multiple-selection list: whether the caret item is selected
    LRESULT check = -1;     // check box or radio button state
    WString text;           // edit, combo box, hot key or date text
    DWORD selStart = 0, selEnd = 0;   // an edit's selection (the caret when equal)
};

ControlSnapshot TakeSnapshot(HWND control);

// The key that led to a change, as the reader saw it pressed.
struct ReaderKey {
    WORD virtualKey = 0;
    bool ctrl = false;
};

// What to say for the change from `before` to `after` of one control (empty: nothing).
std::vector<WString> ChangeUtterances(const ControlSnapshot& before, const ControlSnapshot& after, ReaderKey key);

// The parts of an edit's change, for edits and for tests: what typing, deleting,
// moving the caret and selecting say, from the texts, selections and the key.
std::vector<WString> EditChange(const WString& oldText, DWORD oldStart, DWORD oldEnd, const WString& newText,
                                DWORD newStart, DWORD newEnd, ReaderKey key, bool multiLine);
