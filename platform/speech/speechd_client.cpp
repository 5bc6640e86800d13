// speech-dispatcher client over libspeechd, in its single-threaded mode so the
// library starts no threads of its own: every call runs on the caller's thread.
// A connection that fails is closed and made again on the next call; one that
// breaks during a call is made again once at once, so a restarted server gets the
// announcement that found the old connection dead. The program and the focus reader
// each have a connection of their own, so each cancels only its own speech.
#include "platform/speech/speechd_client.h"
#include <libspeechd.h>
#include <cstdlib>
#include <sys/socket.h>
#include <sys/time.h>

namespace {

// One connection per client: [0] the program's announcements, [1] the focus reader.
SPDConnection* g_connections[2] = {nullptr, nullptr};
const char* const kClientNames[2] = {"main", "reader"};

// A server that accepts but never answers must not hang the caller for good.
const int kReplyTimeoutSeconds = 2;

bool Connect(int client)
{
    SPDConnection*& connection = g_connections[client];
    if (connection) return true;
    char* error = nullptr;
    connection = spd_open2("Quorvelline", kClientNames[client], nullptr, SPD_MODE_SINGLE, nullptr, 0, &error);
    free(error);
    if (!connection) return false;
    timeval timeout = {kReplyTimeoutSeconds, 0};
    setsockopt(connection->socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(connection->socket, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    return true;
}

bool SpeakOnce(int client, const char* utf8, bool interrupt)
{
    if (!Connect(client)) return false;
    if (interrupt && spd_cancel(g_connections[client]) != 0) return false;
    return spd_say(g_connections[client], SPD_TEXT, utf8) >= 0;
}

bool StopOnce(int client)
{
    if (!Connect(client)) return false;
    return spd_cancel(g_connections[client]) == 0;
}

void Disconnect(int client)
{
    if (!g_connections[client]) return;
    spd_close(g_connections[client]);
    g_connections[client] = nullptr;
}

bool Speak(int client, const char* utf8, bool interrupt)
{
    if (!utf8 || !*utf8) return false;
    bool wasConnected = g_connections[client] != nullptr;
    if (SpeakOnce(client, utf8, interrupt)) return true;
    Disconnect(client);
    if (wasConnected && SpeakOnce(client, utf8, interrupt)) return true;
    Disconnect(client);
    return false;
}

bool Stop(int client)
{
    bool wasConnected = g_connections[client] != nullptr;
    if (StopOnce(client)) return true;
    Disconnect(client);
    if (wasConnected && StopOnce(client)) return true;
    Disconnect(client);
    return false;
}

}  // namespace

void SpeechdDisconnect()
{
    Disconnect(0);
    Disconnect(1);
}

bool SpeechdSpeak(const char* utf8, bool interrupt) { return Speak(0, utf8, interrupt); }

bool SpeechdStop() { return Stop(0); }

bool SpeechdReaderSpeak(const char* utf8, bool interrupt) { return Speak(1, utf8, interrupt); }

bool SpeechdReaderStop() { return Stop(1); }
