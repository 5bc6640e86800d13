// The update script's lines, the quoting of the paths in them, and the checked write.
#include "updates/update_script.h"

namespace {

bool Carriable(const WString& path)
{
    for (WCHAR c : path)
        if (c == '"' || c < 0x20 || c == 0x7f) return false;
    return !path.empty();
}

bool IsAscii(const WString& text)
{
    for (WCHAR c : text)
        if (c >= 0x80) return false;
    return true;
}

// The path for a command-interpreter line inside double quotes: '%' doubled.
std::string ForCmd(const WString& path)
{
    std::string out;
    for (char c : WideToUtf8(path)) {
        if (c == '%') out += '%';
        out += c;
    }
    return out;
}

// The path inside a PowerShell single-quoted string on such a line: PowerShell counts
// ' and the typographic single quotes U+2018..U+201B alike, each escaped by doubling.
std::string ForPowerShell(const WString& path)
{
    WString doubled;
    for (WCHAR c : path) {
        if (c == '\'' || (c >= 0x2018 && c <= 0x201B)) doubled += c;
        doubled += c;
    }
    return ForCmd(doubled);
}

}  // namespace

WString UpdateNotAppliedMarkerPath(const WString& programFolder) { return programFolder + TEXT("\\update_failed"); }

bool BuildUpdateScript(const WString& archive, const WString& unpackFolder, const WString& programFolder,
                       const WString& exeName, std::string& script)
{
    script.clear();
    for (const WString* path : {&archive, &unpackFolder, &programFolder, &exeName})
        if (!Carriable(*path)) return false;
    bool ascii = IsAscii(archive) && IsAscii(unpackFolder) && IsAscii(programFolder) && IsAscii(exeName);
    std::string archiveText = ForCmd(archive), unpackText = ForCmd(unpackFolder), dirText = ForCmd(programFolder);
    std::string exeText = ForCmd(exeName);
    std::string restart = "start \"\" \"" + dirText + "\\" + exeText + "\"";
    const std::string lines[] = {
        "@echo off",
        ascii ? std::string() : std::string("chcp 65001 > nul"),
        "echo Updating Quorvelline...",
        "timeout /t 2 /nobreak > nul",
        // Where there is no timeout (wine's cmd), ping's three answers a second apart wait as long.
        "if errorlevel 1 ping -n 3 127.0.0.1 > nul",
        "powershell -Command \"Expand-Archive -LiteralPath '" + ForPowerShell(archive) + "' -DestinationPath '" +
            ForPowerShell(unpackFolder) + "' -Force\"",
        // Nothing is copied unless the unpacking gave the program: else the program
        // comes back as it was and finds the marker, which makes it say so.
        "if exist \"" + unpackText + "\\" + exeText + "\" goto install",
        "if exist \"" + unpackText + "\" rmdir /s /q \"" + unpackText + "\"",
        "echo \"" + archiveText + "\"> \"" + ForCmd(UpdateNotAppliedMarkerPath(programFolder)) + "\"",
        restart,
        "del \"%~f0\" & exit /b 1",
        ":install",
        "xcopy /s /y /q \"" + unpackText + "\\*\" \"" + dirText + "\\\"",
        "rmdir /s /q \"" + unpackText + "\"",
        "del \"" + archiveText + "\"",
        restart,
        "del \"%~f0\"",
    };
    for (const std::string& line : lines) {
        if (line.empty()) continue;
        script += line;
        script += "\r\n";
    }
    return true;
}

