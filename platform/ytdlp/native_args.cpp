// The native yt-dlp's arguments: one table of the options that take a path, and the
// conversion of the Windows paths in them (and in bare arguments) to Unix paths.
#include "platform/ytdlp/native_args.h"
#include <windows.h>

const YtdlpPathOption kYtdlpPathOptions[] = {
    {"--output", "-o", 1, 0, true},
    {"--paths", "-P", 1, 0, true},
    {"--batch-file", "-a", 1, 0, false},
    {"--config-locations", "", 1, 0, false},
    {"--download-archive", "", 1, 0, false},
    {"--load-info-json", "", 1, 0, false},
    {"--cookies", "", 1, 0, false},
    {"--cache-dir", "", 1, 0, false},
    {"--print-to-file", "", 2, 1, false},
    {"--netrc-location", "", 1, 0, false},
    {"--client-certificate", "", 1, 0, false},
    {"--client-certificate-key", "", 1, 0, false},
    {"--ffmpeg-location", "", 1, 0, false},
    {"--downloader", "", 1, 0, true},
    {"--external-downloader", "", 1, 0, true},
};
const size_t kYtdlpPathOptionCount = sizeof kYtdlpPathOptions / sizeof kYtdlpPathOptions[0];

namespace {

// "C:name": relative to that drive's current folder.
bool IsDriveRelative(const std::u16string& s)
{
    bool letter = s.size() >= 2 && ((s[0] >= u'A' && s[0] <= u'Z') || (s[0] >= u'a' && s[0] <= u'z'));
    return letter && s[1] == u':' && !IsAbsoluteWindowsPath(s);
}

std::u16string FullPath(const std::u16string& path)
{
    const WCHAR* in = reinterpret_cast<const WCHAR*>(path.c_str());
    DWORD n = GetFullPathNameW(in, 0, nullptr, nullptr);
    if (n == 0) return path;
    std::u16string out(n, u'\0');
    n = GetFullPathNameW(in, n, reinterpret_cast<WCHAR*>(&out[0]), nullptr);
    if (n == 0 || n >= out.size()) return path;
    out.resize(n);
    return out;
}

// The length of a "TYPES:" prefix (one or more names of two or more letters, separated
// by commas, then a colon); 0 when there is none. A drive letter is one letter.
size_t TypesPrefix(const std::u16string& value)
{
    size_t i = 0, run = 0;
    for (; i < value.size(); ++i) {
        char16_t c = value[i];
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_') {
            ++run;
        } else if (c == u',' && run >= 2) {
            run = 0;
        } else {
            break;
        }
    }
    return i < value.size() && value[i] == u':' && run >= 2 ? i + 1 : 0;
}

std::string PathValue(const std::u16string& value, bool typed)
{
    size_t prefix = typed ? TypesPrefix(value) : 0;
    return Utf8Of(value.substr(0, prefix)) + UnixPathForTool(value.substr(prefix));
}

const YtdlpPathOption* FindLong(const std::u16string& name)
{
    for (const YtdlpPathOption& o : kYtdlpPathOptions)
        if (Utf8Of(name) == o.longName) return &o;
    return nullptr;
}

const YtdlpPathOption* FindShort(const std::u16string& word)
{
    if (word.size() < 2) return nullptr;
    std::string head = Utf8Of(word.substr(0, 2));
    for (const YtdlpPathOption& o : kYtdlpPathOptions)
        if (o.shortName[0] && head == o.shortName) return &o;
    return nullptr;
}

}  // namespace

std::string UnixPathForTool(const std::u16string& path)
{
    if (!IsAbsoluteWindowsPath(path) && !IsDriveRelative(path)) {
        std::string out = Utf8Of(path);
        for (char& c : out)
            if (c == '\\') c = '/';
        return out;
    }
    // Wine maps a path whose folders exist; names below the deepest one that does (a
    // template's %(ext)s, a folder still to be made) are kept as they are.
    std::u16string head = IsDriveRelative(path) ? FullPath(path) : path;
    std::string tail;
    for (;;) {
        std::string mapped = ToUnixPath(head);
        if (!mapped.empty()) {
            if (!tail.empty() && mapped.back() == '/') mapped.pop_back();
            return mapped + tail;
        }
        size_t cut = head.find_last_of(u"\\/");
        if (cut == std::u16string::npos || cut <= 2) break;
        tail = "/" + Utf8Of(head.substr(cut + 1)) + tail;
        head = head.substr(0, cut);
    }
    std::string out = Utf8Of(path);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

std::vector<std::string> NativeArguments(const std::vector<std::u16string>& words)
{
    std::vector<std::string> out;
    bool optionsEnded = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::u16string& word = words[i];
        const YtdlpPathOption* option = nullptr;
        size_t attachedAt = std::u16string::npos;   // where a value written into the word starts
        if (!optionsEnded && word == u"--") {
            optionsEnded = true;
        } else if (!optionsEnded && word.compare(0, 2, u"--") == 0) {
            size_t eq = word.find(u'=');
            option = FindLong(word.substr(0, eq));
            if (eq != std::u16string::npos) attachedAt = eq + 1;
        } else if (!optionsEnded && word.size() > 1 && word[0] == u'-') {
            option = FindShort(word);
            if (option && word.size() > 2) attachedAt = 2;
        }
        if (!option) {
            // A bare argument (or another option's value) that names a Windows file.
            bool bare = optionsEnded || word.empty() || word[0] != u'-';
            out.push_back(bare && IsAbsoluteWindowsPath(word) ? UnixPathForTool(word) : Utf8Of(word));
            continue;
        }
        int value = 0;
        if (attachedAt != std::u16string::npos) {
            std::u16string attached = word.substr(attachedAt);
            out.push_back(Utf8Of(word.substr(0, attachedAt)) +
                          (option->pathValue == 0 ? PathValue(attached, option->typed) : Utf8Of(attached)));
            value = 1;
        } else {
            out.push_back(Utf8Of(word));
        }
        for (; value < option->values && i + 1 < words.size(); ++value) {
            const std::u16string& next = words[++i];
            out.push_back(value == option->pathValue ? PathValue(next, option->typed) : Utf8Of(next));
        }
    }
    return out;
}
