// Connecting to a stream URL: the audio library's URL opens, which wait for the server,
// run off the window's thread while it keeps answering, and Escape gives them up.
#pragma once
#include <windows.h>
#include <string>

struct UrlConnection {
    DWORD source = 0;      // the decoding stream, 0 when none was opened
    int error = 0;         // the library's error code when none was
    bool givenUp = false;  // Escape, or another open, gave the connection up
    bool replaced = false; // another open did
};

// Opens the decoding source of `url` (UTF-8) with `flags`, the AAC opener first, then
// the generic one, then both again as blocking streams; a server that cannot be reached
// is not asked again. From the window's thread this runs on a worker through the wait
// the web requests use; a connection given up frees whatever it still opens.
UrlConnection ConnectUrlSource(const std::string& url, DWORD flags, DWORD blockFlag);

// Gives up the connection waiting, if any: a new open replaces it.
void GiveUpUrlConnection();
