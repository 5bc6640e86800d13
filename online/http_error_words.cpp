// The table of words for the HTTP error codes: the library's message table words them on
// Windows, but Wine's WinHTTP has no table and WinINet's words only a dozen codes.
#include "online/http_error_words.h"

namespace {

// A code with its English words; the words are string literals, so the pointer handed out stays
// valid for the whole run and is never freed.
struct ErrorWords {
    uint32_t code;
    const char* words;
};

// The codes here are the same fifty that HttpClientErrorCodes() returns, so any code that
// HttpRequest::Error or HttpBody::error reports finds its words. A code added to the client's list
// needs a row here as well, or its lookup gives null. Row order does not matter to the lookup; if
// a code appeared twice, its first row would win.
const ErrorWords kWords[] = {
    {12001, "No more handles could be generated at this time"},
    {12002, "The operation timed out"},
    {12004, "An internal error occurred"},
    {12005, "The URL is invalid"},
    {12006, "The URL does not use a recognised scheme"},
    {12007, "The server name could not be resolved"},
    {12009, "The option is not valid"},
    {12011, "The option cannot be set"},
    {12012, "The HTTP library has been shut down"},
    {12015, "The login attempt failed"},
    {12017, "The operation was cancelled"},
    {12018, "The handle is of the wrong type for the operation"},
    {12019, "The handle is in the wrong state for the operation"},
    {12029, "The connection to the server could not be made"},
    {12030, "The connection to the server was ended"},
    {12031, "The connection to the server was reset before the answer was complete"},
    {12032, "The request must be sent again"},
    {12037, "The server's certificate has expired or is not valid yet"},
    {12038, "The server's certificate names another host"},
    {12044, "The server asks for a client certificate"},
    {12045, "The server's certificate comes from an authority that is not trusted"},
    {12057, "The server's certificate could not be checked for revocation"},
    {12100, "The call came before the request was opened"},
    {12101, "The call came before the request was sent"},
    {12102, "The call came after the request was sent"},
    {12103, "The call came after the request was opened"},
    {12150, "The header was not found"},
    {12152, "The server's answer could not be understood"},
    {12153, "The header is not valid"},
    {12154, "The header query is not valid"},
    {12155, "The header is already there"},
    {12156, "The redirect could not be followed"},
    {12157, "The secure channel failed"},
    {12166, "The proxy configuration script is not valid"},
    {12167, "The proxy configuration script could not be downloaded"},
    {12169, "The server's certificate is not valid"},
    {12170, "The server's certificate has been revoked"},
    {12172, "The HTTP library is not initialised"},
    {12175, "The secure connection to the server failed"},
    {12176, "The proxy configuration script is of an unknown kind"},
    {12177, "The proxy configuration script failed"},
    {12178, "The automatic proxy service failed"},
    {12179, "The server's certificate is not meant for this use"},
    {12180, "No proxy configuration could be detected"},
    {12181, "The answer has too many headers"},
    {12182, "The answer's headers are too large"},
    {12183, "A chunk header of the answer is too large"},
    {12184, "The answer is too long to drain"},
    {12185, "The client certificate has no private key"},
    {12186, "The client certificate's private key cannot be reached"},
};

}  // namespace

// A linear scan of about fifty rows, cheap enough for an error path. For example, 12031 gives "The
// connection to the server was reset before the answer was complete", the code GetBodyHere sets
// when a body is shorter than its announced Content-Length.
const char* HttpErrorWords(uint32_t code)
{
    for (const ErrorWords& w : kWords)
        if (w.code == code) return w.words;
    // Null for any code without a row, such as 0 (no failure) or an HTTP status such as 404, so
    // callers must check before using the words.
    return nullptr;
}
