// speech-dispatcher client over libspeechd, in its single-threaded mode so the
// library starts no threads of its own: every call runs on the caller's thread.
// A connection that fails is closed and made again on the next call; one that
// breaks during a call is made again once at once, so a restarted server gets the
// announcement that found the old connection dead.
#include "platform/speech/speechd_client.h"
#include <libspeechd.h>
#include <cstdlib>
#include <sys/socket.h>
#include <sys/time.h>

namespace {

SPDConnection* g_connection = nullptr;

// A server that accepts but never answers must not hang the caller for good.
const int kReplyTimeoutSeconds = 2;

bool Connect()
{
    if (g_connection) return true;
    char* error = nullptr;
    g_connection = spd_open2("Quorvelline", "main", nullptr, SPD_MODE_SINGLE, nullptr, 0, &error);
    free(error);
    if (!g_connection) return false;
    timeval timeout = {kReplyTimeoutSeconds, 0};
    setsockopt(g_connection->socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(g_connection->socket, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    return true;
}

bool SpeakOnce(const char* utf8, bool interrupt)
{
    if (!Connect()) return false;
    if (interrupt && spd_cancel(g_connection) != 0) return false;
    return spd_say(g_connection, SPD_TEXT, utf8) >= 0;
}

bool StopOnce()
{
    if (!Connect()) return false;
    return spd_cancel(g_connection) == 0;
}

}  // namespace

void SpeechdDisconnect()
{
    if (!g_connection) return;
    spd_close(g_connection);
    g_connection = nullptr;
}

bool SpeechdSpeak(const char* utf8, bool interrupt)
{
    if (!utf8 || !*utf8) return false;
    bool wasConnected = g_connection != nullptr;
    if (SpeakOnce(utf8, interrupt)) return true;
    SpeechdDisconnect();
    if (wasConnected && SpeakOnce(utf8, interrupt)) return true;
    SpeechdDisconnect();
    return false;
}

bool SpeechdStop()
{
    bool wasConnected = g_connection != nullptr;
    if (StopOnce()) return true;
    SpeechdDisconnect();
    if (wasConnected && StopOnce()) return true;
    SpeechdDisconnect();
    return false;
}
