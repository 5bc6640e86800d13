// The three station directory searches (radio-browser, TuneIn, iHeartRadio) and the
// background load of radio-browser's country list.
#pragma once
#include "base/messages.h"
#include "base/text.h"
#include <vector>

enum RadioSource { RadioBrowser = 0, TuneIn = 1, iHeartRadio = 2 };

struct RadioSearchResult {
    WString name;
    WString streamUrl;   // radio-browser and TuneIn; empty for iHeartRadio
    WString stationId;   // iHeartRadio only
    WString location;
    WString codec;       // radio-browser only; never shown
    int bitrateKbps = 0;
    int source = RadioBrowser;
};

// Each empties `results`, appends the accepted stations in the answer's order and
// returns true when it kept at least one.
bool SearchRadioBrowserStations(const WString& name, const WString& country, std::vector<RadioSearchResult>& results);
bool SearchTuneInStations(const WString& query, std::vector<RadioSearchResult>& results);
bool SearchIHeartStations(const WString& query, std::vector<RadioSearchResult>& results);

// The stations of one answer, as the searches read them (no request made).
bool ReadRadioBrowserStations(const WString& body, std::vector<RadioSearchResult>& results);
bool ReadTuneInStations(const WString& body, std::vector<RadioSearchResult>& results);
bool ReadIHeartStations(const WString& body, std::vector<RadioSearchResult>& results);

// The request URLs the searches make.
WString RadioBrowserSearchUrl(const WString& name, const WString& country);

// ---- The country list ----
// Starts the one load of the country list unless it ran or runs already; `dialog` gets
// WM_APP_COUNTRIES_LOADED when the load ends while it is still registered. False when
// no load was started.
bool StartCountryLoad(HWND dialog);
// The dialog stops listening (it is being destroyed); a later end of the load posts nothing.
void StopCountryListener(HWND dialog);
// Whether the load has ended (successfully or not); the list may then be read.
bool CountriesLoaded();
const std::vector<WString>& RadioCountries();
// The thread procedure: loads the list, marks it loaded and tells the listener.
DWORD WINAPI LoadCountriesThread(void* dialog);
