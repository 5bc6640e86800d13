// Fuzzes the settings file reader: any bytes read as a settings file, looked up, changed
// and written back. What is written must read back to the same text.
// sources: app/ini_text.cpp app/text.cpp tests/fuzz/shim/win32_native.cpp
// flags: -Itests/fuzz/shim
#include "app/ini_text.h"
#include "tests/fuzz/shim/shim_files.h"
#include <cstdlib>

namespace {

void Check(bool ok)
{
    if (!ok) abort();
}

const WCHAR kPath[] = TEXT("C:\\settings\\quorvelline.ini");

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ShimClearFiles();
    ShimPutFile(kPath, std::string(reinterpret_cast<const char*>(data), size));
    IniText ini;
    Check(ini.Read(kPath) == IniFileState::Read);
    Check(!ini.Sections().empty() && ini.Sections()[0].name.empty());

    // Lookups by the names the file holds, as the settings code asks for them.
    for (const IniSection& section : ini.Sections()) {
        for (const IniEntry& entry : section.entries) {
            WString value = ini.String(section.name.c_str(), entry.name.c_str(), TEXT("default"), 260);
            Check(value.size() < 260);
            ini.Int(section.name.c_str(), entry.name.c_str(), -7);
        }
        ini.Numbered(section.name.c_str(), TEXT("Track"), 4, 260);
    }
    ini.Set(TEXT("Player"), TEXT("Volume"), TEXT(" 80"));
    Check(ini.Int(TEXT("Player"), TEXT("Volume"), -1) == 80);
    ini.ReplaceSection(TEXT("Recent"), {{TEXT("Item0"), TEXT("a")}, {TEXT(" Item1 "), TEXT(" b")}});

    // Written and read again, the text is the same.
    std::string written;
    Check(ini.Write(kPath) && ShimGetFile(kPath, &written) && written == ini.Bytes());
    IniText again;
    Check(again.Read(kPath) == IniFileState::Read && again.Bytes() == written);
    return 0;
}
