// A variable of the starter's own Unix environment (the locale, wine's DLL
// overrides) set for the lifetime of the object, then put back.
#pragma once
#include <cstdlib>
#include <string>

namespace e2e {

// A program started by CreateProcessW takes its locale and wine's own variables from
// the starter's Unix environment, not from the environment block it is given, so
// they are set here.
struct UnixVariable {
    std::string name, old;
    bool had;
    UnixVariable(const char* variable, const std::string& value) : name(variable), had(getenv(variable) != nullptr)
    {
        if (had) old = getenv(variable);
        setenv(variable, value.c_str(), 1);
    }
    ~UnixVariable()
    {
        if (had) setenv(name.c_str(), old.c_str(), 1);
        else unsetenv(name.c_str());
    }
};

struct UnixLocale : UnixVariable {
    explicit UnixLocale(const char* value) : UnixVariable("LC_ALL", value) {}
};

}  // namespace e2e
