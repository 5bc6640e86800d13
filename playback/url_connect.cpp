// The connection to a stream URL, on a worker while the window answers.
#include "playback/url_connect.h"
#include "online/request_wait.h"
#include "platform/audio/core/bass.h"
#include "platform/audio/core/bass_aac.h"
#include <atomic>
#include <memory>

namespace {

// An open that failed before any decoder saw the stream: the other ways of opening it
// would meet the same server and wait as long again.
bool UnreachableUrl(int code)
{
    return code == BASS_ERROR_FILEOPEN || code == BASS_ERROR_TIMEOUT || code == BASS_ERROR_NONET ||
           code == BASS_ERROR_SSL;
}

// The give-up flag of the connection waiting on the window's thread (only that thread
// sets and reads this pointer).
std::atomic<bool>* g_pendingGiveUp = nullptr;

}  // namespace

void GiveUpUrlConnection()
{
    if (g_pendingGiveUp) *g_pendingGiveUp = true;
}

UrlConnection ConnectUrlSource(const std::string& url, DWORD flags, DWORD blockFlag)
{
    // The attempt owns its copies: after a give-up it ends on its own. The stream it
    // opens is taken exactly once, by the waiter or, once given up, by the attempt,
    // which frees it.
    struct Attempt {
        std::string url;
        DWORD flags = 0, blockFlag = 0;
        std::atomic<DWORD> source{0};
        int error = 0;
    };
    std::shared_ptr<Attempt> a = std::make_shared<Attempt>();
    a->url = url;
    a->flags = flags;
    a->blockFlag = blockFlag;
    auto open = [a](const std::atomic<bool>& cancelled) {
        DWORD source = 0;
        for (DWORD f : {a->flags, a->flags | a->blockFlag}) {
            if (cancelled) break;
            source = BASS_AAC_StreamCreateURL(a->url.c_str(), 0, f, nullptr, nullptr);
            if (!source && !UnreachableUrl(BASS_ErrorGetCode()) && !cancelled)
                source = BASS_StreamCreateURL(a->url.c_str(), 0, f, nullptr, nullptr);
            if (source || UnreachableUrl(BASS_ErrorGetCode())) break;
        }
        a->error = source ? 0 : BASS_ErrorGetCode();
        a->source = source;
        if (cancelled) {
            DWORD left = a->source.exchange(0);
            if (left) BASS_StreamFree(left);
        }
    };
    std::atomic<bool> giveUp(false);
    std::atomic<bool>* outer = g_pendingGiveUp;
    g_pendingGiveUp = &giveUp;
    bool finished = RunWithoutBlockingWindow(open, &giveUp);
    g_pendingGiveUp = outer;
    UrlConnection result;
    if (!finished) {
        DWORD left = a->source.exchange(0);
        if (left) BASS_StreamFree(left);
        result.givenUp = true;
        result.replaced = giveUp;
        return result;
    }
    result.source = a->source.exchange(0);
    result.error = a->error;
    return result;
}
