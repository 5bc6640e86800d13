// Fuzzes the settings file reader: any bytes read as a settings file, looked up, changed
// and written back. What is written must read back to the same text.
// sources: app/ini_text.cpp app/text.cpp tests/fuzz/shim/win32_native.cpp
// flags: -Itests/fuzz/shim
#include "app/ini_text.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/shim/shim_files.h"
#include <cstdlib>

namespace {

const WCHAR kPath[] = TEXT("C:\\settings\\quorvelline.ini");

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ShimClearFiles();
    ShimPutFile(kPath, std::string(reinterpret_cast<const char*>(data), size));
    IniText ini;
    FUZZ_CHECK(ini.Read(kPath) == IniFileState::Read);
    FUZZ_CHECK(!ini.Sections().empty() && ini.Sections()[0].name.empty());

    // Lookups by the names the file holds, as the settings code asks for them.
    for (const IniSection& section : ini.Sections()) {
        for (const IniEntry& entry : section.entries) {
            WString value = ini.String(section.name.c_str(), entry.name.c_str(), TEXT("default"), 260);
            FUZZ_CHECK(value.size() < 260);
            ini.Int(section.name.c_str(), entry.name.c_str(), -7);
        }
        ini.Numbered(section.name.c_str(), TEXT("Track"), 4, 260);
    }
    ini.Set(TEXT("Player"), TEXT("Volume"), TEXT(" 80"));
    FUZZ_CHECK(ini.Int(TEXT("Player"), TEXT("Volume"), -1) == 80);
    ini.ReplaceSection(TEXT("Recent"), {{TEXT("Item0"), TEXT("a")}, {TEXT(" Item1 "), TEXT(" b")}});

    // Written and read again, every value a lookup finds is the same. (A section named
    // "[]" loses its header, as the platform writes it, so its lines join the section
    // before; no lookup reaches them, and only then may the text itself change.)
    std::string written;
    FUZZ_CHECK(ini.Write(kPath) && ShimGetFile(kPath, &written) && written == ini.Bytes());
    IniText again;
    FUZZ_CHECK(again.Read(kPath) == IniFileState::Read);
    bool namelessLater = false;
    for (size_t i = 1; i < ini.Sections().size(); ++i) {
        const IniSection& section = ini.Sections()[i];
        if (section.name.empty()) namelessLater = true;
        if (section.name.find(WCHAR(0)) != WString::npos) continue;
        for (const IniEntry& entry : section.entries) {
            if (entry.name.empty() || entry.name.find(WCHAR(0)) != WString::npos) continue;
            FUZZ_CHECK(ini.String(section.name.c_str(), entry.name.c_str(), TEXT("-"), 4096) ==
                       again.String(section.name.c_str(), entry.name.c_str(), TEXT("-"), 4096));
        }
    }
    if (!namelessLater) FUZZ_CHECK(again.Bytes() == written);
    return 0;
}
