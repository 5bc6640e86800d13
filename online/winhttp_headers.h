// Reading an answered WinHTTP request's headers, for both HTTP clients (the online one
// and the updater's).
#pragma once
#include "base/text.h"

// The header `info` (WINHTTP_QUERY_LOCATION, WINHTTP_QUERY_CONTENT_LENGTH, ...) as text;
// false when the answer has none or it is longer than 8,192 characters.
bool QueryHeaderText(void* request, DWORD info, WString& value);
// The answer's status code; false when there is none.
bool QueryStatusCode(void* request, DWORD& status);
