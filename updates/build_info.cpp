// The build constants; the build passes the commit in QUORVELLINE_BUILD_COMMIT.
#include "updates/build_info.h"

#ifndef QUORVELLINE_BUILD_COMMIT
#define QUORVELLINE_BUILD_COMMIT "0000000"
#endif

const char* const BuildVersion = "1.0.0";
const char* const BuildCommit = QUORVELLINE_BUILD_COMMIT;
