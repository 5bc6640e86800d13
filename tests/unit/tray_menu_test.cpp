// The tray menu as it is built for each right click: its items, ids and texts.
#include "gtest_win.h"
#include "base/text.h"
#include "window/tray.h"
#include <string>
#include <vector>

TEST(TrayMenu, RestoreTransportAndExitInOrder)
{
    HMENU menu = BuildTrayMenu();
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> items;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        WCHAR text[64] = {0};
        GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
        bool separator = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR;
        items.push_back(separator ? "-" : std::to_string(GetMenuItemID(menu, i)) + " " + WideToUtf8(text));
    }
    EXPECT_EQ(items, (std::vector<std::string>{"700 &Restore", "-", "201 &Play/Pause", "202 &Stop", "203 P&revious",
                                               "204 &Next", "-", "701 E&xit"}));
    DestroyMenu(menu);
    EXPECT_FALSE(IsTrayIconAdded());   // building the menu adds no icon
}
