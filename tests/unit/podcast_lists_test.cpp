// The Podcasts dialog's subclassed lists: each message they get reaches the list once,
// without the subclass procedure sending the list messages of its own that would come
// back through it (one after another, to the system's recursion limit).
#include "gtest_win.h"
#include "online/podcasts/podcasts_state.h"
#include "resources/resource.h"
#include <map>

namespace {

HWND g_watched = nullptr;
std::map<UINT, int> g_sent;   // messages sent to the watched window, by message

LRESULT CALLBACK WatchSent(int code, WPARAM wParam, LPARAM lParam)
{
    const CWPSTRUCT* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && sent && sent->hwnd == g_watched) ++g_sent[sent->message];
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST(PodcastLists, EachMessageReachesASubclassedListOnce)
{
    HWND dialog = CreateWindowExW(0, TEXT("STATIC"), TEXT(""), WS_POPUP, 0, 0, 400, 300, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(dialog);
    const DWORD listStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY;
    HWND subscriptions = CreateWindowExW(0, TEXT("LISTBOX"), TEXT(""), listStyle, 0, 0, 100, 200, dialog,
                                         reinterpret_cast<HMENU>(IDC_PODCAST_SUBSCRIPTIONS), nullptr, nullptr);
    HWND episodes = CreateWindowExW(0, TEXT("LISTBOX"), TEXT(""), listStyle | LBS_EXTENDEDSEL, 100, 0, 200, 200, dialog,
                                    reinterpret_cast<HMENU>(IDC_PODCAST_EPISODES), nullptr, nullptr);
    HWND notes = CreateWindowExW(0, TEXT("EDIT"), TEXT(""), WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 200, 300, 90,
                                 dialog, reinterpret_cast<HMENU>(IDC_PODCAST_NOTES), nullptr, nullptr);
    ASSERT_TRUE(subscriptions && episodes && notes);
    SubclassPodcastControls(dialog);
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, WatchSent, nullptr, GetCurrentThreadId());
    ASSERT_TRUE(hook);
    for (HWND list : {episodes, subscriptions}) {
        SCOPED_TRACE(list == episodes ? "episodes" : "subscriptions");
        g_watched = list;
        g_sent.clear();
        for (int i = 0; i < 200; ++i) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(TEXT("Episode")));
        SendMessageW(list, LB_GETCOUNT, 0, 0);
        EXPECT_EQ(g_sent[LB_ADDSTRING], 200);
        EXPECT_EQ(g_sent[LB_GETCOUNT], 1);   // only the one sent here
        EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 200);
    }
    g_watched = nullptr;
    UnhookWindowsHookEx(hook);
    DestroyWindow(dialog);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {   // the caret posts of the lists
    }
}

}  // namespace
