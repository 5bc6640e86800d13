// The version and source commit compiled into this build.
#pragma once

// Dotted digits without a leading "v", such as "1.0.0".
extern const char* const BuildVersion;
// The 7 lower-case hexadecimal digits of the source commit.
extern const char* const BuildCommit;
