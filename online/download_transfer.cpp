// The transfer thread: the shared HTTP client, a partial file written block by block
// with the cancel flag read before each write, and the move into place at the end.
#include "online/download_transfer.h"
#include "online/http_client.h"
#include "base/messages.h"

namespace {

const DWORD kBlock = 256 * 1024;

void CreateParentFolder(const WString& path)
{
    size_t slash = path.find_last_of(TEXT("\\/"));
    if (slash != WString::npos && slash > 0) CreateDirectoryW(path.substr(0, slash).c_str(), nullptr);
}

}  // namespace

WString PartialPathOf(const WString& path) { return path + TEXT(".part"); }

bool TransferToFile(const WString& url, const WString& path, const std::atomic<bool>& cancel)
{
    CreateParentFolder(path);
    HttpLimits limits;
    limits.connectTimeoutMs = 60000;
    limits.receiveTimeoutMs = 60000;
    limits.totalTimeoutMs = 0;
    HttpRequest request;
    if (!request.Open(url, nullptr, WString(), WString(), limits)) return false;
    // An error page is not the episode.
    if (request.Status() < 200 || request.Status() > 299) return false;
    WString partial = PartialPathOf(path);
    // Shared for deletion, so that an exit that stops waiting can still remove it.
    HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    std::unique_ptr<char[]> buffer(new char[kBlock]);
    long long written = 0;
    bool ok = true;
    for (;;) {
        DWORD got = 0;
        if (!request.Read(buffer.get(), kBlock, got)) {
            ok = false;
            break;
        }
        if (got == 0) break;
        DWORD put = 0;
        if (cancel.load() || !WriteFile(file, buffer.get(), got, &put, nullptr) || put != got) {
            ok = false;
            break;
        }
        written += got;
    }
    // Fewer bytes than announced: the connection was cut short.
    if (ok && request.Length() >= 0 && written != request.Length()) ok = false;
    CloseHandle(file);
    if (ok) ok = MoveFileExW(partial.c_str(), path.c_str(), 0) != 0;   // never over an existing file
    if (!ok) DeleteFileW(partial.c_str());
    return ok;
}

DWORD WINAPI DownloadThread(LPVOID param)
{
    DownloadThreadArgs* args = static_cast<DownloadThreadArgs*>(param);
    bool ok = TransferToFile(args->url, args->path, *args->cancel);
    int id = args->id;
    HWND notify = args->notify;
    delete args;
    if (notify && IsWindow(notify)) PostMessageW(notify, WM_APP_DOWNLOAD_FINISHED, id, ok ? 1 : 0);
    return ok ? 0 : 1;
}
