// Watch links on a local server, shaped so that Debian's yt-dlp fetches them with its
// generic extractor: /watch?v=ID is an HTML page (as the service's is, so the video
// engine's own open fails and it asks the tool) whose <audio> element names /media/ID.m4a
// (the name gives the ".m4a" that the player's format choice asks for), served as audio/mp4.
#pragma once
#include "radio_server.h"

// `pauseAt` >= 0: the media's answer stops after that many bytes for `pauseMs` (a slow server).
inline void ServeWatchLink(RadioServer& server, const std::string& id, const std::string& body, int pauseAt = -1,
                           int pauseMs = 0)
{
    std::string options = pauseAt < 0 ? "{}"
                                       : "{\"pause_at\": " + std::to_string(pauseAt) +
                                             ", \"pause_ms\": " + std::to_string(pauseMs) + "}";
    server.Route("/media/" + id + ".m4a", body, 200, "{\"Content-Type\": \"audio/mp4\"}", options);
    server.Route("/watch?v=" + id,
                 "<html><head><title>" + id + "</title></head><body><audio controls src=\"/media/" + id +
                     ".m4a\" type=\"audio/mp4\"></audio></body></html>",
                 200, "{\"Content-Type\": \"text/html\"}");
}
