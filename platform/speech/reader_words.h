// The focus reader's own words (kinds of control, states, menu words), in English or
// in French when the user's interface language is French, as a screen reader speaks them.
#pragma once
#include "platform/paths.h"

enum class ReaderWord {
    Dialog, Window, Edit, List, ComboBox, CheckBox, RadioButton, Button, Tab, Slider, HotKey, DateTime,
    SpinButton, ProgressBar, Text, Grouping, TreeView, Checked, NotChecked, HalfChecked, Unavailable, ReadOnly,
    MultiLine, Protected, Selected, NotSelected, Submenu, MenuBar, Menu, SystemMenu, LeavingMenu, Blank, Space, None,
    Expanded, Collapsed, Year, Month, Day, Weekday, Hour, Minute, Second, AmPm,
    Count
};

// The word in the reader's language: the system's at start, then the program's interface language.
const WCHAR* ReaderText(ReaderWord word);
// A number in digits, as the reader says a value (a slider's, a progress bar's) or a count.
WString ReaderNumber(int number);
// "N of M" (1-based position) in the reader's language.
WString ReaderPosition(int position, int count);
// "N items" ("1 item"): the size of a list that has no current item.
WString ReaderItemCount(int count);
// "level N" (1 for a tree's top items).
WString ReaderLevel(int level);
// Switches the reader's language: true for French. Tests call it; start-up sets it.
void SetReaderFrench(bool french);
