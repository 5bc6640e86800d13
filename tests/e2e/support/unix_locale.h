// The locale a started program gets: set in the starter's own Unix environment for
// the lifetime of the object, then put back.
#pragma once
#include <cstdlib>
#include <string>

namespace e2e {

// A program started by CreateProcessW takes its locale from the starter's own Unix
// environment, not from the environment block it is given, so that is set here.
struct UnixLocale {
    std::string old;
    bool had;
    explicit UnixLocale(const char* value) : had(getenv("LC_ALL") != nullptr)
    {
        if (had) old = getenv("LC_ALL");
        setenv("LC_ALL", value, 1);
    }
    ~UnixLocale()
    {
        if (had) setenv("LC_ALL", old.c_str(), 1);
        else unsetenv("LC_ALL");
    }
};

}  // namespace e2e
