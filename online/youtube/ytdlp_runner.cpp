// The yt-dlp runner: one pipe for standard output and standard error, a hidden child,
// reading until the child closes its output or its time is up; and the argument texts.
#include "online/youtube/ytdlp_runner.h"
#include "app/settings.h"
#include "app/paths.h"
#include "online/endpoints.h"

bool IsYtdlpAvailable()
{
    WString path = GetYtdlpPath();
    return !path.empty() && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

WString RunProgram(const WString& program, const WString& arguments, DWORD limitMs, bool* started)
{
    if (started) *started = false;
    WString commandLine = TEXT("\"") + program + TEXT("\" ") + arguments;
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return WString();
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION child = {};
    std::vector<WCHAR> writable(commandLine.begin(), commandLine.end());
    writable.push_back(0);
    BOOL ok = CreateProcessW(nullptr, writable.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                             &startup, &child);
    CloseHandle(writeEnd);
    if (!ok) {
        CloseHandle(readEnd);
        return WString();
    }
    if (started) *started = true;

    // Read what is there, waiting on the child between reads, so that a child which
    // never closes its output is ended when its time is up instead of blocking a read.
    std::string bytes;
    DWORD start = GetTickCount();
    bool exited = false;
    for (;;) {
        DWORD available = 0;
        if (!PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr)) break;   // closed and drained
        if (available > 0) {
            char chunk[4095];
            DWORD got = 0;
            if (!ReadFile(readEnd, chunk, available < sizeof chunk ? available : sizeof chunk, &got, nullptr) || got == 0)
                break;
            bytes.append(chunk, got);
            continue;
        }
        // The child is gone and all it wrote has been read; a process it started
        // may still hold the pipe open, and is not waited for.
        if (exited) break;
        if (GetTickCount() - start >= limitMs) break;
        if (WaitForSingleObject(child.hProcess, 2) == WAIT_OBJECT_0) exited = true;
    }
    if (WaitForSingleObject(child.hProcess, 0) != WAIT_OBJECT_0) {
        DWORD elapsed = GetTickCount() - start;
        DWORD rest = elapsed >= limitMs ? 0 : limitMs - elapsed;
        if (WaitForSingleObject(child.hProcess, rest) != WAIT_OBJECT_0) {
            TerminateProcess(child.hProcess, 1);
            WaitForSingleObject(child.hProcess, 2000);
        }
    }
    CloseHandle(readEnd);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
    return Utf8ToWide(bytes);
}

WString RunYtdlp(const WString& arguments, DWORD limitMs)
{
    if (!IsYtdlpAvailable()) return WString();
    return RunProgram(GetYtdlpPath(), arguments, limitMs);
}

WString StripShellChars(const WString& text)
{
    WString out;
    out.reserve(text.size());
    for (WCHAR c : text)
        if (c != '"' && c != '%' && c != '&' && c != '<' && c != '>' && c != '^' && c != '|') out += c;
    return out;
}

bool IsSafeYouTubeId(const WString& id)
{
    if (id.empty() || id.size() > 64) return false;
    for (WCHAR c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return false;
    return true;
}

WString QuoteArgument(const WString& value)
{
    size_t trailing = 0;
    while (trailing < value.size() && value[value.size() - 1 - trailing] == '\\') ++trailing;
    return TEXT("\"") + value + WString(trailing, '\\') + TEXT("\"");
}

WString EscapeTemplatePercent(const WString& text)
{
    WString out;
    for (WCHAR c : text) {
        out += c;
        if (c == '%') out += '%';
    }
    return out;
}

WString BuildWatchUrl(const WString& videoId)
{
    WString id = StripShellChars(videoId);
    if (!IsSafeYouTubeId(id)) return WString();
    return EndpointUrl(Endpoint::YouTubeWeb, TEXT("/watch?v=") + id);
}

WString BuildPlaylistUrl(const WString& playlistId)
{
    WString id = StripShellChars(playlistId);
    if (!IsSafeYouTubeId(id)) return WString();
    return EndpointUrl(Endpoint::YouTubeWeb, TEXT("/playlist?list=") + id);
}

namespace {

const WCHAR kAudioFormat[] = TEXT("-f \"bestaudio[ext=m4a]/bestaudio[acodec=aac]/140\" --no-playlist --no-progress "
                                  "--no-warnings --quiet ");

WString CacheBase(const WString& cacheFolder, const WString& videoId)
{
    return EscapeTemplatePercent(cacheFolder + TEXT("\\yt-") + StripShellChars(videoId));
}

}  // namespace

WString YtdlpSearchArguments(const WString& query, int count)
{
    return TEXT("--flat-playlist --dump-json ") +
           QuoteArgument(WStrPrintf("ytsearch%d:", count) + StripShellChars(query));
}

WString YtdlpPlaylistArguments(const WString& playlistId)
{
    return TEXT("--flat-playlist --dump-json ") + QuoteArgument(BuildPlaylistUrl(playlistId));
}

WString YtdlpCacheArguments(const WString& cacheFolder, const WString& videoId)
{
    return WString(kAudioFormat) + TEXT("--embed-chapters -o ") +
           QuoteArgument(CacheBase(cacheFolder, videoId) + TEXT(".%(ext)s")) + TEXT(" ") +
           QuoteArgument(BuildWatchUrl(videoId));
}

WString YtdlpRefreshArguments(const WString& cacheFolder, const WString& videoId)
{
    return WString(kAudioFormat) + TEXT("--embed-chapters --no-overwrites -o ") +
           QuoteArgument(CacheBase(cacheFolder, videoId) + TEXT(".refresh.%(ext)s")) + TEXT(" ") +
           QuoteArgument(BuildWatchUrl(videoId));
}

WString YtdlpDownloadArguments(const WString& downloadBase, const WString& videoId)
{
    return WString(kAudioFormat) + TEXT("--no-overwrites --embed-chapters -o ") +
           QuoteArgument(EscapeTemplatePercent(downloadBase) + TEXT(".%(ext)s")) + TEXT(" ") +
           QuoteArgument(BuildWatchUrl(videoId));
}
