// The name lookup of the client's plain-http connection, for native fuzzing builds: the
// system's own (see winsock2.h).
#pragma once
#include "winsock2.h"
