// Fuzzes the settings file reader: any bytes read as a settings file, looked up, changed
// and written back. What is written reads back to the same text.
// sources: base/ini_text.cpp base/whole_file.cpp base/text.cpp platform/paths.cpp tests/fuzz/shim/win32_native.cpp
// flags: -Itests/fuzz/shim
#include "base/ini_text.h"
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

    // Written and read again, the text stays the same from the second time on. The first
    // time may change it as the platform would: a NUL cuts a name or value, whose blanks
    // before it then go on reading; a section named "[]" loses its header, so its lines join
    // the section before (only then may it change later too).
    std::string written;
    FUZZ_CHECK(ini.Write(kPath) && ShimGetFile(kPath, &written) && written == ini.Bytes());
    IniText again;
    FUZZ_CHECK(again.Read(kPath) == IniFileState::Read);
    FUZZ_CHECK(again.Write(kPath) && ShimGetFile(kPath, &written) && written == again.Bytes());
    IniText third;
    FUZZ_CHECK(third.Read(kPath) == IniFileState::Read);
    bool namelessLater = false;
    for (size_t i = 1; i < again.Sections().size(); ++i) namelessLater = namelessLater || again.Sections()[i].name.empty();
    if (!namelessLater) FUZZ_CHECK(third.Bytes() == written);
    return 0;
}
