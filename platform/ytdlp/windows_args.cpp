// Windows command-line splitting: 2n backslashes before a quote give n backslashes and
// the quote toggles quoting; 2n+1 give n and a literal quote; other backslashes are
// literal; "" inside quotes gives one quote (as the Windows C run-time does).
#include "platform/ytdlp/windows_args.h"

std::vector<std::u16string> SplitWindowsCommandLine(const std::u16string& line)
{
    std::vector<std::u16string> out;
    size_t i = 0, n = line.size();
    // The program name: quotes group, backslashes are plain characters.
    {
        std::u16string name;
        bool quoted = false;
        for (; i < n; ++i) {
            char16_t c = line[i];
            if (c == u'"') { quoted = !quoted; continue; }
            if (!quoted && (c == u' ' || c == u'\t')) break;
            name += c;
        }
        out.push_back(name);
    }
    for (;;) {
        while (i < n && (line[i] == u' ' || line[i] == u'\t')) ++i;
        if (i >= n) break;
        std::u16string arg;
        bool quoted = false;
        while (i < n) {
            char16_t c = line[i];
            if (!quoted && (c == u' ' || c == u'\t')) break;
            if (c == u'\\') {
                size_t slashes = 0;
                while (i < n && line[i] == u'\\') { ++slashes; ++i; }
                if (i < n && line[i] == u'"') {
                    arg.append(slashes / 2, u'\\');
                    if (slashes % 2) { arg += u'"'; ++i; }
                } else {
                    arg.append(slashes, u'\\');
                }
                continue;
            }
            if (c == u'"') {
                if (quoted && i + 1 < n && line[i + 1] == u'"') { arg += u'"'; i += 2; continue; }
                quoted = !quoted;
                ++i;
                continue;
            }
            arg += c;
            ++i;
        }
        out.push_back(arg);
    }
    return out;
}
