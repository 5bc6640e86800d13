// The Internet Radio dialog (resource 850): the Favorites and Search tabs, the
// subclassed lists and search box with their keys, and how a station is started.
#include "online/radio/radio_dialog.h"
#include "online/radio/radio_favorites_io.h"
#include "online/radio/radio_state.h"
#include "online/radio/radio_http.h"
#include "online/radio/stream_resolve.h"
#include "online/request_wait.h"
#include "base/dialog_helpers.h"
#include "base/l10n.h"
#include "base/window_link.h"
#include "base/speech_queue.h"
#include "playback/player.h"
#include "playback/transport.h"
#include "resources/resource.h"
#include <commctrl.h>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Holds the favourites last loaded by RefreshFavoritesList, in list order, so line i of the
// favourites list box is element i. Every handler checks an index against its size before using
// it.
std::vector<RadioFavorite> g_radioFavorites;
// Holds the results of the last search, one per line of the results list and in the same order.
// Search clears it before each request and again when a request fails.
std::vector<RadioSearchResult> g_radioResults;
// Hold the window procedures that InitDialog replaced. Each subclass procedure passes every
// message it does not handle to its own saved procedure.
WNDPROC g_oldFavoritesProc = nullptr, g_oldResultsProc = nullptr, g_oldSearchEditProc = nullptr;

// This is the first entry of the country combo. Search compares the combo's text with it and
// treats a match as no country filter.
const WCHAR kAnyCountry[] = TEXT("(Any)");

void Say(const char* english) { SpeakUtf8(TranslateUtf8(english), true); }
// A station's connection given up with Escape, in the open's own words.
void SayConnectionCancelled() { Say("Connection cancelled"); }

// Returns LB_ERR (-1) when no line is selected, so callers check for i >= 0 as well as the upper
// bound.
int Selected(HWND dialog, int id) { return static_cast<int>(SendDlgItemMessageW(dialog, id, LB_GETCURSEL, 0, 0)); }

void FillCountryCombo(HWND dialog)
{
    HWND combo = GetDlgItem(dialog, IDC_RADIO_COUNTRY);
    // The text shown in the combo is read before the reset and put back afterwards. A country
    // typed or picked while the list was loading therefore survives the refill.
    WString kept = DialogItemText(dialog, IDC_RADIO_COUNTRY, 255);
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kAnyCountry));
    for (const WString& name : RadioCountries()) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    // With nothing kept, "(Any)" at index 0 is selected.
    if (!kept.empty()) SetWindowTextW(combo, kept.c_str());
    else SendMessageW(combo, CB_SETCURSEL, 0, 0);
}

void ShowRadioTabControls(HWND dialog, int tab)
{
    // Tab 0 is Favorites and tab 1 is Search. Every control of each page is shown only when its
    // tab is current.
    for (int id : {IDC_RADIO_FAVORITES_LABEL, IDC_RADIO_FAVORITES, IDC_RADIO_ADD, IDC_RADIO_IMPORT, IDC_RADIO_EXPORT})
        ShowDialogItem(dialog, id, tab == 0, IDC_RADIO_TABS);
    // The source's label sits where the favourites' does: each is shown with its page.
    for (int id : {IDC_RADIO_SOURCE_LABEL, IDC_RADIO_SOURCE, IDC_RADIO_QUERY_LABEL, IDC_RADIO_QUERY, IDC_RADIO_SEARCH, IDC_RADIO_STATIONS_LABEL, IDC_RADIO_RESULTS,
                   IDC_RADIO_ADD_RESULT})
        ShowDialogItem(dialog, id, tab == 1, IDC_RADIO_TABS);
    // The source combo's index is compared directly with the source constants. The order of the
    // strings InitDialog adds must therefore match RadioBrowser, TuneIn and iHeartRadio. The
    // country controls appear only on the Search tab with RadioBrowser chosen.
    bool country = tab == 1 && SendDlgItemMessageW(dialog, IDC_RADIO_SOURCE, CB_GETCURSEL, 0, 0) == RadioBrowser;
    for (int id : {IDC_RADIO_COUNTRY, IDC_RADIO_COUNTRY_LABEL})
        ShowDialogItem(dialog, id, country, tab == 1 ? IDC_RADIO_SOURCE : IDC_RADIO_TABS);
}

int CurrentTab(HWND dialog) { return static_cast<int>(SendDlgItemMessageW(dialog, IDC_RADIO_TABS, TCM_GETCURSEL, 0, 0)); }

// This only sets the cursor. Each caller sets it back with false once its blocking call returns.
void SetWaitCursor(bool wait) { SetCursor(LoadCursorW(nullptr, wait ? IDC_WAIT : IDC_ARROW)); }

// ---- Favorites ----

void PlaySelectedFavorite(HWND dialog)
{
    int i = Selected(dialog, IDC_RADIO_FAVORITES);
    // Does nothing when no line is selected or the index is past the loaded favourites.
    if (i >= 0 && i < static_cast<int>(g_radioFavorites.size())) PlayStationUrl(g_radioFavorites[i].url, g_radioFavorites[i].name);
}

void AddStation(HWND dialog)
{
    WString prefill;
    // When the player's current playlist entry is a network URL, it is offered as the new
    // station's address.
    int index = g_player.currentIndex;
    if (index >= 0 && index < static_cast<int>(g_player.playlist.size()) &&
        IsNetworkUrl(g_player.playlist[index].c_str()))
        prefill = g_player.playlist[index];
    // The list is reloaded and the addition announced only when the add dialog ends with OK.
    if (RunAddStationDialog(dialog, prefill) == IDOK) {
        RefreshFavoritesList(dialog);
        Say("Station added");
    }
}

// Trims only spaces and tabs from both ends, leaving inner blanks alone. For example, "  Jazz
// FM\t" becomes "Jazz FM". A string of blanks becomes empty.
WString StripBlanks(const WString& text)
{
    size_t a = 0, b = text.size();
    while (a < b && (text[a] == ' ' || text[a] == '\t')) ++a;
    while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\t')) --b;
    return text.substr(a, b - a);
}

void SelectLine(HWND dialog, int id, int line) { SendDlgItemMessageW(dialog, id, LB_SETCURSEL, line, 0); }

// The caller must pass a valid index. The name and URL are copied for the dialog to edit, and the
// id is taken now because the update is made by id, not by position.
void EditFavorite(HWND dialog, int i)
{
    WString name = g_radioFavorites[i].name, url = g_radioFavorites[i].url;
    int id = g_radioFavorites[i].id;
    if (RunEditStationDialog(dialog, name, url) != IDOK) return;
    name = StripBlanks(name);
    url = StripBlanks(url);
    // A name or URL left blank after trimming, or a failed update, ends the edit with nothing said
    // and the list unchanged.
    if (name.empty() || url.empty() || !UpdateRadioFavorite(id, name, url)) return;
    Say("Station updated");
    RefreshFavoritesList(dialog);
    // The reload rebuilds the list without a selection, so the edited line is selected again at
    // the same position.
    SelectLine(dialog, IDC_RADIO_FAVORITES, i);
}

void RemoveFavorite(HWND dialog, int i)
{
    // Deletion is by the favourite's stored id. On failure, nothing is said and the list is not
    // reloaded.
    if (!DeleteRadioFavorite(g_radioFavorites[i].id)) return;
    Say("Station removed");
    RefreshFavoritesList(dialog);
    int count = static_cast<int>(g_radioFavorites.size());
    if (count > 0) SelectLine(dialog, IDC_RADIO_FAVORITES, i < count - 1 ? i : count - 1);
}

void MoveFavorite(HWND dialog, int i, int step)
{
    // step is -1 for Ctrl+Up and +1 for Ctrl+Down. A move past either end is ignored.
    int target = i + step;
    if (target < 0 || target >= static_cast<int>(g_radioFavorites.size())) return;
    // The swap is made in memory, the new order is saved, and the list is reloaded from storage,
    // so what is shown is the stored order.
    std::swap(g_radioFavorites[i], g_radioFavorites[target]);
    SaveRadioFavoriteOrder(g_radioFavorites);
    RefreshFavoritesList(dialog);
    SelectLine(dialog, IDC_RADIO_FAVORITES, target);
    // After the reload the moved favourite is at `target` when the order was saved.
    WString moved = target < static_cast<int>(g_radioFavorites.size()) ? g_radioFavorites[target].name : WString();
    // The announcement names the favourite's new neighbour above it, or says it is at the top.
    if (target == 0) SpeakWide(moved + Translate(" moved to top"), true);
    else SpeakWide(moved + Translate(" moved below ") + g_radioFavorites[target - 1].name, true);
}

LRESULT CALLBACK FavoritesListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND dialog = GetParent(list);
    // The key state only for the key messages: every other message of the list (each line
    // added among them, thousands after an import) would pay for it.
    bool ctrl = (message == WM_GETDLGCODE || message == WM_KEYDOWN) && GetKeyState(VK_CONTROL) < 0;
    // Returning DLGC_WANTALLKEYS for these keys keeps the dialog manager from acting on them
    // (Enter for the default button, Escape for cancel), so they arrive here as WM_KEYDOWN. Up and
    // Down are claimed only with Ctrl, so plain arrows still move through the list.
    if (message == WM_GETDLGCODE && lParam) {
        const MSG* msg = reinterpret_cast<const MSG*>(lParam);
        if (msg->message == WM_KEYDOWN) {
            WPARAM k = msg->wParam;
            if (k == VK_RETURN || k == VK_ESCAPE || k == VK_DELETE || k == VK_F2 || ((k == VK_UP || k == VK_DOWN) && ctrl))
                return DLGC_WANTALLKEYS;
        }
    }
    if (message == WM_KEYDOWN) {
        int i = Selected(dialog, IDC_RADIO_FAVORITES);
        bool valid = i >= 0 && i < static_cast<int>(g_radioFavorites.size());
        switch (wParam) {
        // No validity check is needed here, because PlaySelectedFavorite makes its own.
        case VK_RETURN:
            PlaySelectedFavorite(dialog);
            return 0;
        case VK_F2:
            if (valid) EditFavorite(dialog, i);
            return 0;
        case VK_DELETE:
            if (valid) RemoveFavorite(dialog, i);
            return 0;
        case VK_ESCAPE:
            // Escape was taken from the dialog manager above, so the cancel it would have made is
            // sent here by hand.
            SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            return 0;
        case VK_UP:
        case VK_DOWN:
            // Without Ctrl, the arrows fall through to the list's own procedure for normal
            // movement.
            if (!ctrl) break;
            if (valid) MoveFavorite(dialog, i, wParam == VK_UP ? -1 : 1);
            return 0;
        case 'C':
            // A plain C is left to the list box.
            if (!ctrl) break;
            if (valid && CopyTextToClipboard(list, g_radioFavorites[i].url)) Say("URL copied");
            return 0;
        }
    }
    return CallWindowProcW(g_oldFavoritesProc, list, message, wParam, lParam);
}

// ---- Search ----

void Search(HWND dialog)
{
    // Controls are re-shown first so that the country fields match the source now chosen.
    ShowRadioTabControls(dialog, CurrentTab(dialog));
    WString query = DialogItemText(dialog, IDC_RADIO_QUERY, 255);
    int source = static_cast<int>(SendDlgItemMessageW(dialog, IDC_RADIO_SOURCE, CB_GETCURSEL, 0, 0));
    WString country;
    if (source == RadioBrowser) {
        country = DialogItemText(dialog, IDC_RADIO_COUNTRY, 255);
        if (country == kAnyCountry) country.clear();
    }
    // At least a term or a country is needed. For TuneIn and iHeartRadio the country is always
    // empty, so a term is required.
    if (query.empty() && country.empty()) {
        Say("Enter a search term");
        return;
    }
    // The old lines and results are dropped before the request, so no line can point at a result
    // from an earlier search.
    SendDlgItemMessageW(dialog, IDC_RADIO_RESULTS, LB_RESETCONTENT, 0, 0);
    g_radioResults.clear();
    Say("Searching");
    SetWaitCursor(true);
    bool found = false;
    // A source index that matches none of the three leaves found false, so it is treated like a
    // failed search.
    if (source == RadioBrowser) found = SearchRadioBrowserStations(query, country, g_radioResults);
    else if (source == TuneIn) found = SearchTuneInStations(query, g_radioResults);
    else if (source == iHeartRadio) found = SearchIHeartStations(query, g_radioResults);
    SetWaitCursor(false);
    if (!found) {
        // Anything a failed search put in the vector is discarded, keeping it in step with the
        // empty list.
        g_radioResults.clear();
        Say("No stations found");
        return;
    }
    for (const RadioSearchResult& r : g_radioResults) {
        WString line = r.name;
        // Builds each line from the result's parts. For example, a result with name "Jazz FM",
        // location "UK" and 128 kbps becomes "Jazz FM (UK) [128k]". The location and bitrate parts
        // are left out when empty or zero.
        if (!r.location.empty()) line += TEXT(" (") + r.location + TEXT(")");
        if (r.bitrateKbps > 0) line += WStrPrintf(" [%dk]", r.bitrateKbps);
        SendDlgItemMessageW(dialog, IDC_RADIO_RESULTS, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    }
    WString spoken = Translate("Found %d stations");
    std::string format = WideToUtf8(spoken);
    char text[256];
    // The translated format is turned to UTF-8 and filled with the count. The spoken text is cut
    // at 255 bytes.
    snprintf(text, sizeof text, format.c_str(), static_cast<int>(g_radioResults.size()));
    SpeakUtf8(text, true);
    // Focus moves to the first result only when the list has lines.
    if (SendDlgItemMessageW(dialog, IDC_RADIO_RESULTS, LB_GETCOUNT, 0, 0) > 0) {
        SelectLine(dialog, IDC_RADIO_RESULTS, 0);
        SetFocus(GetDlgItem(dialog, IDC_RADIO_RESULTS));
    }
}

// The stream URL of a result (http or https only), and whether any stream was found.
WString PickResultStreamUrl(const RadioSearchResult& result, HWND owner, bool& hadStreams)
{
    // For TuneIn and iHeartRadio, the station's streams are fetched and the user picks one from a
    // menu, so an empty URL with hadStreams true means the menu was dismissed. RadioBrowser
    // results are resolved to one URL without a menu. The wait cursor is cleared before any menu
    // appears.
    WString url;
    SetWaitCursor(true);
    if (result.source == TuneIn || result.source == iHeartRadio) {
        std::vector<StationStream> streams = GetStationStreams(result);
        SetWaitCursor(false);
        hadStreams = !streams.empty();
        url = ChooseStreamMenu(owner, streams);
    } else {
        url = ResolveStationUrl(result);
        SetWaitCursor(false);
        hadStreams = !url.empty();
    }
    // A URL that is not http or https comes back empty. hadStreams may still be true in that case,
    // and then callers say nothing.
    return IsHttpUrl(url) ? url : WString();
}

const RadioSearchResult* SelectedResult(HWND dialog)
{
    int i = Selected(dialog, IDC_RADIO_RESULTS);
    // The pointer refers into g_radioResults and stays valid only until that vector changes, as it
    // does at the next Search.
    return i >= 0 && i < static_cast<int>(g_radioResults.size()) ? &g_radioResults[i] : nullptr;
}

void PlaySelectedResult(HWND dialog)
{
    const RadioSearchResult* result = SelectedResult(dialog);
    if (!result) return;
    // A directory station's playlist is fetched before the station plays, from a host that
    // may be dead: heard as it begins, once for it and the play after it, and given up by
    // Escape. (The other directories' streams are fetched for a menu, which the user hears.)
    std::unique_ptr<ConnectingSaidAhead> connecting;
    // The object lives until this function returns, so it spans both the stream lookup and the
    // PlayStationUrl call that follows.
    if (result->source == RadioBrowser) connecting = std::make_unique<ConnectingSaidAhead>();
    // The counter is read before and after the lookup. Any change means Escape gave up a wait in
    // between.
    unsigned givenUp = WaitsGivenUpByEscape();
    bool had = false;
    WString url = PickResultStreamUrl(*result, dialog, had);
    if (WaitsGivenUpByEscape() != givenUp) {
        SayConnectionCancelled();
        return;
    }
    // A dismissed stream menu (an empty URL with had true) ends silently.
    if (!url.empty()) PlayStationUrl(url);
    else if (!had) Say("Could not get stream URL");
}

void AddSelectedResult(HWND dialog)
{
    const RadioSearchResult* result = SelectedResult(dialog);
    if (!result) {
        Say("Select a station first");
        return;
    }
    // The result is copied before the lookup, and the favourite is built from that copy.
    RadioSearchResult chosen = *result;
    bool had = false;
    WString url = PickResultStreamUrl(chosen, dialog, had);
    if (!url.empty()) {
        // A negative return from AddRadioFavorite is treated as failure.
        if (AddRadioFavorite(chosen.name, url) < 0) {
            Say("Failed to add station");
        } else {
            RefreshFavoritesList(dialog);
            Say("Added to favorites");
        }
    } else if (!had) {
        Say("Could not get stream URL");
    }
}

LRESULT CALLBACK SearchResultsListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND dialog = GetParent(list);
    if (message == WM_GETDLGCODE && lParam) {
        const MSG* msg = reinterpret_cast<const MSG*>(lParam);
        // Only Enter and Escape are claimed from the dialog manager here.
        if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) return DLGC_WANTALLKEYS;
    }
    if (message == WM_KEYDOWN) {
        if (wParam == VK_RETURN) {
            PlaySelectedResult(dialog);
            return 0;
        }
        if (wParam == VK_ESCAPE) {
            SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            return 0;
        }
        // Ctrl+C goes through the same stream lookup as playing, so it may fetch or show the
        // stream menu. Unlike playing, it says "Could not get stream URL" for any empty URL,
        // including a dismissed menu.
        if (wParam == 'C' && GetKeyState(VK_CONTROL) < 0) {
            const RadioSearchResult* result = SelectedResult(dialog);
            if (!result) return 0;
            bool had = false;
            WString url = PickResultStreamUrl(*result, dialog, had);
            if (url.empty()) Say("Could not get stream URL");
            else if (CopyTextToClipboard(list, url)) Say("URL copied");
            return 0;
        }
    }
    return CallWindowProcW(g_oldResultsProc, list, message, wParam, lParam);
}

LRESULT CALLBACK SearchEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_GETDLGCODE && lParam) {
        const MSG* msg = reinterpret_cast<const MSG*>(lParam);
        if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) return DLGC_WANTALLKEYS;
    }
    if (message == WM_KEYDOWN && wParam == VK_RETURN) {
        // Enter in the query box is sent on as the Search button's command, so it follows the same
        // path as a click.
        SendMessageW(GetParent(edit), WM_COMMAND, IDC_RADIO_SEARCH, 0);
        return 0;
    }
    return CallWindowProcW(g_oldSearchEditProc, edit, message, wParam, lParam);
}

void InitDialog(HWND dialog)
{
    LocalizeDialog(dialog);
    HWND tabs = GetDlgItem(dialog, IDC_RADIO_TABS);
    const char* tabNames[] = {"Favorites", "Search"};
    for (int i = 0; i < 2; ++i) {
        TCITEMW item = {};
        item.mask = TCIF_TEXT;
        // TCITEMW takes a non-const text pointer, and TCM_INSERTITEMW only reads it.
        item.pszText = const_cast<WCHAR*>(Translate(tabNames[i]));
        SendMessageW(tabs, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
    }
    g_oldFavoritesProc = SubclassDialogItem(dialog, IDC_RADIO_FAVORITES, FavoritesListProc);
    g_oldResultsProc = SubclassDialogItem(dialog, IDC_RADIO_RESULTS, SearchResultsListProc);
    g_oldSearchEditProc = SubclassDialogItem(dialog, IDC_RADIO_QUERY, SearchEditProc);
    // The order here must match the values of RadioBrowser, TuneIn and iHeartRadio, which the
    // combo's index is compared with.
    for (const WCHAR* source : {TEXT("RadioBrowser"), TEXT("TuneIn"), TEXT("iHeartRadio")})
        SendDlgItemMessageW(dialog, IDC_RADIO_SOURCE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(source));
    SendDlgItemMessageW(dialog, IDC_RADIO_SOURCE, CB_SETCURSEL, 0, 0);
    SendDlgItemMessageW(dialog, IDC_RADIO_COUNTRY, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kAnyCountry));
    SendDlgItemMessageW(dialog, IDC_RADIO_COUNTRY, CB_SETCURSEL, 0, 0);
    // If the countries are already loaded, the combo is filled now. Otherwise a background load is
    // started, and WM_APP_COUNTRIES_LOADED fills the combo when it ends.
    if (CountriesLoaded()) FillCountryCombo(dialog);
    else StartCountryLoad(dialog);
    RefreshFavoritesList(dialog);
    ShowRadioTabControls(dialog, 0);
    // The first station is selected before the list takes the focus, which reads it.
    HWND favorites = GetDlgItem(dialog, IDC_RADIO_FAVORITES);
    if (!g_radioFavorites.empty()) SelectLine(dialog, IDC_RADIO_FAVORITES, 0);
    SetFocus(favorites);
}

void Place(HWND dialog, int id, int x, int y, int w, int h)
{
    SetWindowPos(GetDlgItem(dialog, id), nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Layout(HWND dialog, int w, int h)
{
    // Positions are client pixels from WM_SIZE, and controls at the right or bottom are placed by
    // subtracting from w and h. At the minimum width of 300, Add, Import and Export sit at x 72,
    // 126 and 180. The source and country controls and the stations label are not moved here.
    Place(dialog, IDC_RADIO_TABS, 7, 7, w - 14, h - 42);
    Place(dialog, IDC_RADIO_FAVORITES_LABEL, 14, 28, 150, 12);
    Place(dialog, IDC_RADIO_FAVORITES, 14, 42, w - 28, h - 106);
    Place(dialog, IDC_RADIO_ADD, w - 228, h - 54, 50, 14);
    Place(dialog, IDC_RADIO_IMPORT, w - 174, h - 54, 50, 14);
    Place(dialog, IDC_RADIO_EXPORT, w - 120, h - 54, 50, 14);
    Place(dialog, IDC_RADIO_QUERY_LABEL, 142, 30, 62, 12);
    Place(dialog, IDC_RADIO_QUERY, 206, 28, w - 274, 14);
    Place(dialog, IDC_RADIO_SEARCH, w - 64, 27, 50, 14);
    Place(dialog, IDC_RADIO_RESULTS, 14, 74, w - 28, h - 138);
    Place(dialog, IDC_RADIO_ADD_RESULT, w - 84, h - 54, 70, 14);
    Place(dialog, IDCANCEL, w - 64, h - 22, 50, 14);
}

INT_PTR CALLBACK InternetRadioDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        InitDialog(dialog);
        // InitDialog sets the focus itself, and returning FALSE keeps the dialog manager from
        // moving it.
        return FALSE;
    case WM_NOTIFY: {
        const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->idFrom == IDC_RADIO_TABS && header->code == static_cast<UINT>(TCN_SELCHANGE)) {
            ShowRadioTabControls(dialog, CurrentTab(dialog));
            // WM_NOTIFY's result is passed through DWLP_MSGRESULT, not through the return value.
            SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 0);
            return TRUE;
        }
        break;
    }
    case WM_GETMINMAXINFO: {
        MINMAXINFO* info = reinterpret_cast<MINMAXINFO*>(lParam);
        // These are window-size limits, which keep the layout's subtractions from getting too
        // small.
        info->ptMinTrackSize.x = 300;
        info->ptMinTrackSize.y = 200;
        return TRUE;
    }
    case WM_SIZE:
        // WM_SIZE carries the new client width and height in lParam's low and high words.
        Layout(dialog, LOWORD(lParam), HIWORD(lParam));
        return TRUE;
    case WM_APP_COUNTRIES_LOADED:
        // The loading thread posts this message. The combo is refilled only when the load has
        // finished.
        if (CountriesLoaded()) FillCountryCombo(dialog);
        return TRUE;
    case WM_DESTROY:
        // Stops the loading thread from posting to this window after it is gone. The break leaves
        // the message to the default handling.
        StopCountryListener(dialog);
        break;
    case WM_COMMAND: {
        int id = LOWORD(wParam), code = HIWORD(wParam);
        switch (id) {
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        case IDC_RADIO_FAVORITES:
            if (code == LBN_DBLCLK) PlaySelectedFavorite(dialog);
            else if (code == LBN_SETFOCUS) SelectFirstRowIfNone(reinterpret_cast<HWND>(lParam));
            return TRUE;
        case IDC_RADIO_ADD: AddStation(dialog); return TRUE;
        case IDC_RADIO_IMPORT: ImportRadioFavorites(dialog); return TRUE;
        case IDC_RADIO_SEARCH: Search(dialog); return TRUE;
        case IDC_RADIO_RESULTS:
            if (code == LBN_DBLCLK) PlaySelectedResult(dialog);
            return TRUE;
        case IDC_RADIO_ADD_RESULT: AddSelectedResult(dialog); return TRUE;
        case IDC_RADIO_SOURCE:
            if (code == CBN_SELCHANGE || code == CBN_CLOSEUP) ShowRadioTabControls(dialog, CurrentTab(dialog));
            return TRUE;
        case IDC_RADIO_EXPORT: ExportRadioFavorites(dialog); return TRUE;
        }
        // Commands not handled here return FALSE.
        return FALSE;
    }
    }
    return FALSE;
}

}  // namespace

// Gives other code, such as the export, the favourites as loaded.
std::vector<RadioFavorite>& RadioFavorites() { return g_radioFavorites; }

void RefreshFavoritesList(HWND dialog)
{
    DatabaseActionWatch watch;
    // The vector is replaced with what storage returns, and the watch reports a failed load. The
    // list is rebuilt without a selection, so callers select a line again.
    g_radioFavorites = LoadRadioFavorites();
    watch.SayIfFailed();
    std::vector<WString> names;
    for (const RadioFavorite& f : g_radioFavorites) names.push_back(f.name);
    FillListBox(GetDlgItem(dialog, IDC_RADIO_FAVORITES), names);
}

void PlayStationUrl(const WString& url, const WString& name)
{
    // A station's link may answer with a playlist, whatever its name says (a redirect to
    // a .pls file, an ASX or XSPF list): the stream it names is played. The look may wait
    // on a slow or dead host, so the user hears it begin, once for it and the open after
    // it, and Escape during it gives the station up.
    std::unique_ptr<ConnectingSaidAhead> connecting;
    // The announcement object is made only for http or https links and lives through both the link
    // lookup and the open.
    if (IsHttpUrl(url)) connecting = std::make_unique<ConnectingSaidAhead>();
    bool unplayable = false, givenUp = false;
    WString stream = ResolveStationLink(url, unplayable, &givenUp);
    if (givenUp) {
        SayConnectionCancelled();
        return;
    }
    if (unplayable) {
        SpeakUtf8(TranslateUtf8("This station's link is a playlist with no stream the player can open"), true);
        return;
    }
    NameStation(stream, name);
    // The player's playlist is replaced by this single stream, named first.
    ReplacePlaylistAndPlay({stream});
}

bool CopyTextToClipboard(HWND owner, const WString& text)
{
    if (!OpenClipboard(owner)) return false;
    EmptyClipboard();
    // The byte count includes the terminating null. For example, "abc" needs 4 × sizeof(WCHAR)
    // bytes.
    size_t bytes = (text.size() + 1) * sizeof(WCHAR);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    bool done = false;
    if (memory) {
        void* p = GlobalLock(memory);
        if (p) {
            memcpy(p, text.c_str(), bytes);
            GlobalUnlock(memory);
            done = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
        }
        // After SetClipboardData succeeds the system owns the memory, so it is freed only when
        // handing it over failed.
        if (!done) GlobalFree(memory);
    }
    CloseClipboard();
    return done;
}

void ShowRadioDialog()
{
    // The dialog is modal, and this returns once EndDialog closes it.
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_RADIO), GetMainWindow(), InternetRadioDlgProc, 0);
}
