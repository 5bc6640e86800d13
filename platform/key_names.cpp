// The key cap names: one row per virtual key that is not a letter, digit or function key.
#include "platform/key_names.h"

namespace {

// One key cap: a virtual-key code and the name shown for it.
struct KeyRow {
    UINT virtualKey;
    const char* name;
};

// Searched front to back, so a code listed twice would get its first name. Both Windows keys show
// "Windows", and VK_OEM_5 and VK_OEM_102 both show a backslash.
const KeyRow kKeys[] = {
    {VK_CONTROL, "Ctrl"}, {VK_SHIFT, "Shift"}, {VK_MENU, "Alt"}, {VK_LWIN, "Windows"}, {VK_RWIN, "Windows"},
    {VK_LEFT, "Left"}, {VK_RIGHT, "Right"}, {VK_UP, "Up"}, {VK_DOWN, "Down"}, {VK_HOME, "Home"}, {VK_END, "End"},
    {VK_PRIOR, "Page Up"}, {VK_NEXT, "Page Down"}, {VK_INSERT, "Insert"}, {VK_DELETE, "Delete"},
    {VK_SPACE, "Space"}, {VK_RETURN, "Enter"}, {VK_ESCAPE, "Esc"}, {VK_BACK, "Backspace"}, {VK_TAB, "Tab"},
    {VK_PAUSE, "Pause"}, {VK_SNAPSHOT, "Print Screen"}, {VK_SCROLL, "Scroll Lock"}, {VK_NUMLOCK, "Num Lock"},
    {VK_CAPITAL, "Caps Lock"}, {VK_APPS, "Application"},
    {VK_MULTIPLY, "Num *"}, {VK_ADD, "Num +"}, {VK_SUBTRACT, "Num -"}, {VK_DECIMAL, "Num ."}, {VK_DIVIDE, "Num /"},
    {VK_OEM_1, ";"}, {VK_OEM_PLUS, "="}, {VK_OEM_COMMA, ","}, {VK_OEM_MINUS, "-"}, {VK_OEM_PERIOD, "."},
    {VK_OEM_2, "/"}, {VK_OEM_3, "`"}, {VK_OEM_4, "["}, {VK_OEM_5, "\\"}, {VK_OEM_6, "]"}, {VK_OEM_7, "'"},
    {VK_OEM_102, "\\"},
    {VK_MEDIA_PLAY_PAUSE, "Play/Pause"}, {VK_MEDIA_STOP, "Stop"}, {VK_MEDIA_NEXT_TRACK, "Next Track"},
    {VK_MEDIA_PREV_TRACK, "Previous Track"}, {VK_VOLUME_MUTE, "Mute"}, {VK_VOLUME_DOWN, "Volume Down"},
    {VK_VOLUME_UP, "Volume Up"}, {VK_BROWSER_BACK, "Browser Back"}, {VK_BROWSER_FORWARD, "Browser Forward"},
    {VK_BROWSER_HOME, "Browser Home"}, {VK_LAUNCH_MAIL, "Mail"},
};

}  // namespace

// Ranges are tried before the table: VK_F1 + 11 gives "F12" and VK_NUMPAD0 + 7 gives "Num 7".
WString KeyCapName(UINT virtualKey)
{
    // Virtual-key codes for letters and digits equal their ASCII capitals and digits, so the code
    // itself is the character.
    if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9'))
        return WString(1, static_cast<WCHAR>(virtualKey));
    if (virtualKey >= VK_F1 && virtualKey <= VK_F24) return Utf16Of("F" + std::to_string(virtualKey - VK_F1 + 1));
    if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD9)
        return Utf16Of("Num " + std::to_string(virtualKey - VK_NUMPAD0));
    for (const KeyRow& row : kKeys)
        if (row.virtualKey == virtualKey) return Utf16Of(row.name);
    // A key with no row and outside the ranges gets an empty name.
    return WString();
}
