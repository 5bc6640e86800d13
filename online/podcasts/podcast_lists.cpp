// The Podcasts dialog's subclassed controls: the subscriptions list (Delete, Ctrl+Up,
// Ctrl+Down), the episodes list (Ctrl+arrows move the caret, Ctrl+Space toggles a line)
// and the notes box that always shows its start.
#include "online/podcasts/podcasts_state.h"
#include "base/dialog_helpers.h"
#include "base/l10n.h"
#include "base/speech_queue.h"
#include "resources/resource.h"

namespace {

WNDPROC g_oldSubscriptionsProc = nullptr, g_oldEpisodesProc = nullptr, g_oldNotesProc = nullptr;

bool Held(int key) { return GetKeyState(key) < 0; }

LRESULT CALLBACK SubscriptionsListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND dialog = GetParent(list);
    if (message == WM_GETDLGCODE && lParam) {
        const MSG* msg = reinterpret_cast<const MSG*>(lParam);
        if (msg->message == WM_KEYDOWN &&
            (msg->wParam == VK_DELETE || ((msg->wParam == VK_UP || msg->wParam == VK_DOWN) && Held(VK_CONTROL))))
            return DLGC_WANTALLKEYS;
    }
    if (message == WM_KEYDOWN) {
        if (wParam == VK_DELETE) {
            UnsubscribeSelected(dialog);
            return 0;
        }
        if ((wParam == VK_UP || wParam == VK_DOWN) && Held(VK_CONTROL)) {
            MoveSelectedSubscription(dialog, wParam == VK_UP ? -1 : 1);
            return 0;
        }
    }
    return CallWindowProcW(g_oldSubscriptionsProc, list, message, wParam, lParam);
}

void NotifyChild(HWND list, DWORD event, int index)
{
    NotifyWinEvent(event, list, OBJID_CLIENT, index + 1);
}

LRESULT CALLBACK EpisodesListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The count is asked only for the keys below, and of the list's own procedure: a
    // message sent to the list here would come back through this procedure, which would
    // send it again, for every message the list gets (every line added among them).
    int count = message == WM_KEYDOWN
                    ? static_cast<int>(CallWindowProcW(g_oldEpisodesProc, list, LB_GETCOUNT, 0, 0))
                    : 0;
    if (message == WM_KEYDOWN && count > 0 && Held(VK_CONTROL) && !Held(VK_SHIFT)) {
        int caret = static_cast<int>(SendMessageW(list, LB_GETCARETINDEX, 0, 0));
        if (wParam == VK_UP || wParam == VK_DOWN) {
            int target = caret + (wParam == VK_UP ? -1 : 1);
            if (target < 0) target = 0;
            if (target > count - 1) target = count - 1;
            if (target != caret) {
                SendMessageW(list, LB_SETCARETINDEX, target, FALSE);
                NotifyChild(list, EVENT_OBJECT_FOCUS, target);
                NotifyEpisodeCaret(list);
            }
            return 0;
        }
        if (wParam == VK_SPACE) {
            if (caret >= 0 && caret < count) {
                BOOL selected = SendMessageW(list, LB_GETSEL, caret, 0) > 0;
                SendMessageW(list, LB_SETSEL, !selected, caret);
                NotifyChild(list, EVENT_OBJECT_SELECTIONADD, caret);
                NotifyChild(list, EVENT_OBJECT_STATECHANGE, caret);
            }
            return 0;
        }
    }
    LRESULT result = CallWindowProcW(g_oldEpisodesProc, list, message, wParam, lParam);
    if (message == WM_KEYDOWN || message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) NotifyEpisodeCaret(list);
    return result;
}

LRESULT CALLBACK NotesEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = CallWindowProcW(g_oldNotesProc, edit, message, wParam, lParam);
    if (message == WM_SETFOCUS || message == WM_SETTEXT) SendMessageW(edit, EM_SETSEL, 0, 0);
    return result;
}

}  // namespace

void SubclassPodcastControls(HWND dialog)
{
    g_oldNotesProc = SubclassDialogItem(dialog, IDC_PODCAST_NOTES, NotesEditProc);
    g_oldSubscriptionsProc = SubclassDialogItem(dialog, IDC_PODCAST_SUBSCRIPTIONS, SubscriptionsListProc);
    g_oldEpisodesProc = SubclassDialogItem(dialog, IDC_PODCAST_EPISODES, EpisodesListProc);
}

void NotifyEpisodeCaret(HWND list)
{
    int caret = static_cast<int>(SendMessageW(list, LB_GETCARETINDEX, 0, 0));
    if (caret == LastEpisodeCaret()) return;
    LastEpisodeCaret() = caret;
    PostMessageW(GetParent(list), WM_APP_EPISODE_FOCUSED, static_cast<WPARAM>(caret), 0);
}
