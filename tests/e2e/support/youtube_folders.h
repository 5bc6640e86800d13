// Where the program saves YouTube downloads: Downloads\Quorvelline\YouTube of the user
// the tests run as.
#pragma once
#include "e2e/support/driver.h"
#include <shlobj.h>
#include <knownfolders.h>

namespace e2e {

inline WString DownloadFolder()
{
    PWSTR known = nullptr;
    WString folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Downloads, 0, nullptr, &known)) && known) folder = known;
    CoTaskMemFree(known);
    return folder + u"\\Quorvelline\\YouTube";
}

}  // namespace e2e
