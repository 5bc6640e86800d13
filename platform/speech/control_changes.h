// What a screen reader says when the focused control changes under the keys: a list's
// or combo box's new item, a tree's item or its new state, a check box's new state, a
// tab strip's new page, a slider's position, a date picker's field and its value, and in
// an edit (a combo box's too) the typed or deleted text, the character, word or line the
// caret reaches and what a selection takes in.
#pragma once
#include "platform/paths.h"
#include <vector>

// The parts of a control's state that its changes are read from.
struct ControlSnapshot {
    HWND control = nullptr;
    int item = -1;          // list caret, combo choice, tab page, slider or progress position
    int count = 0;          // items of a list, combo box or tab strip
    int selected = -1;      // a multiple-selection list: whether the caret item is selected
    LRESULT check = -1;     // check box or radio button state
    WString text;           // edit, combo box, hot key or date text; a list view's or tree's item
    DWORD selStart = 0, selEnd = 0;   // an edit's selection (the caret when equal)
    WString name;           // a file list's folder
    LPARAM treeItem = 0;    // a tree's caret item
    int expansion = -1;     // its state: 1 expanded, 0 collapsed, -1 no children
    SYSTEMTIME time = {};   // a date picker's time
    int field = -1;         // and the field the arrows have reached (-1: none)
    unsigned fieldPress = 0;   // the key press that moved it there
};

ControlSnapshot TakeSnapshot(HWND control);

// The key that led to a change, as the reader saw it pressed.
struct ReaderKey {
    WORD virtualKey = 0;
    bool ctrl = false;
    unsigned press = 0;   // counts the presses, so that one press moves a date field once
};

// What to say for the change from `before` to `after` of one control (empty: nothing).
// What the reader keeps of the control beyond its state (a date field reached) is
// carried into `after`.
std::vector<WString> ChangeUtterances(const ControlSnapshot& before, ControlSnapshot& after, ReaderKey key);

// The parts of an edit's change, for edits and for tests: what typing, deleting,
// moving the caret and selecting say, from the texts, selections and the key. A
// multi-line edit's line keys read `shownLine` when given (the line as the edit wraps
// it), else the text's line at the caret.
std::vector<WString> EditChange(const WString& oldText, DWORD oldStart, DWORD oldEnd, const WString& newText,
                                DWORD newStart, DWORD newEnd, ReaderKey key, bool multiLine,
                                const WString* shownLine = nullptr);
