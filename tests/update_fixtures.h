// Release answers for the update tests: GitHub-style release lists built from a few
// parts, pretty-printed as the API sends them or minified, and SHA-256 of fixture bytes.
#pragma once
#include "updates/sha256.h"
#include <string>
#include <vector>

struct FixtureAsset {
    std::string name;
    std::string url;
    std::string digest;   // the whole "digest" value ("sha256:..."), or empty for none
    long long size = -1;  // the "size" the release gives, or -1 for none
};

inline std::string FixtureQuoted(const std::string& s) { return "\"" + s + "\""; }

// One release object as the API writes it: two-space indentation, ": " between key and
// value, the author object before the tag, assets before the notes.
inline std::string FixtureRelease(const std::string& tag, const std::string& body,
                                  const std::vector<FixtureAsset>& assets, bool bodyFirst = false)
{
    std::string a = "[";
    for (size_t i = 0; i < assets.size(); ++i) {
        a += i ? ",\n" : "\n";
        a += "      {\n        \"url\": \"https://api.example/assets/" + std::to_string(i) + "\",\n";
        a += "        \"name\": " + FixtureQuoted(assets[i].name) + ",\n";
        a += "        \"uploader\": {\n          \"login\": \"builder\",\n          \"id\": 7\n        },\n";
        if (assets[i].size >= 0) a += "        \"size\": " + std::to_string(assets[i].size) + ",\n";
        if (!assets[i].digest.empty()) a += "        \"digest\": " + FixtureQuoted(assets[i].digest) + ",\n";
        else a += "        \"digest\": null,\n";
        a += "        \"browser_download_url\": " + FixtureQuoted(assets[i].url) + "\n      }";
    }
    a += assets.empty() ? "]" : "\n    ]";
    std::string bodyLine = "    \"body\": " + (body == "null" ? body : FixtureQuoted(body));
    std::string r = "  {\n    \"url\": \"https://api.example/releases/1\",\n    \"id\": 1,\n";
    r += "    \"author\": {\n      \"login\": \"maker\",\n      \"name\": \"not a tag\"\n    },\n";
    if (bodyFirst) r += bodyLine + ",\n";
    if (!tag.empty()) r += "    \"tag_name\": " + FixtureQuoted(tag) + ",\n";
    r += "    \"draft\": false,\n    \"assets\": " + a;
    if (!bodyFirst) r += ",\n" + bodyLine;
    return r + "\n  }";
}

inline std::string FixtureList(const std::vector<std::string>& releases)
{
    std::string list = "[\n";
    for (size_t i = 0; i < releases.size(); ++i) list += (i ? ",\n" : "") + releases[i];
    return list + "\n]\n";
}

// The same JSON without any blank or line break outside strings.
inline std::string Minified(const std::string& json)
{
    std::string out;
    bool inString = false;
    for (size_t i = 0; i < json.size(); ++i) {
        char c = json[i];
        if (inString) {
            out += c;
            if (c == '\\' && i + 1 < json.size()) out += json[++i];
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
            out += c;
        } else if (c != ' ' && c != '\n' && c != '\r' && c != '\t') {
            out += c;
        }
    }
    return out;
}

inline std::string Sha256Of(const std::string& bytes)
{
    Sha256 hash;
    hash.Update(bytes.data(), bytes.size());
    return hash.FinishHex();
}
