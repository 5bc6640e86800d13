// Watch links on a local server, shaped so that Debian's yt-dlp fetches them with its
// generic extractor: /watch?v=ID answers 302 to /media/ID.m4a (the name gives the ".m4a"
// that the player's format choice asks for), served as audio/mp4 (a direct audio link).
#pragma once
#include "radio_server.h"

// `pauseAt` >= 0: the answer stops after that many bytes for `pauseMs` (a slow server).
inline void ServeWatchLink(RadioServer& server, const std::string& id, const std::string& body, int pauseAt = -1,
                           int pauseMs = 0)
{
    std::string options = pauseAt < 0 ? "{}"
                                       : "{\"pause_at\": " + std::to_string(pauseAt) +
                                             ", \"pause_ms\": " + std::to_string(pauseMs) + "}";
    server.Route("/media/" + id + ".m4a", body, 200, "{\"Content-Type\": \"audio/mp4\"}", options);
    server.Redirect("/watch?v=" + id, "/media/" + id + ".m4a");
}
