// Reading GitHub release answers: string fields of an object, the newest release of a
// release list, its Windows assets and the SHA-256 digests the release publishes.
// The scanners know JSON strings, so braces, brackets and quotes inside the notes do
// not end an object early; escape sequences in values are left as they are.
#pragma once
#include <string>
#include <vector>

// The value of `key` at the top level of the object that starts at the first '{' of
// `json` when it is a whole number written in digits (at most 18 of them); 0 otherwise.
unsigned long long GetJsonNumberField(const std::string& json, const std::string& key);

// The raw text of the string value of `key` at the top level of the object that starts
// at the first '{' of `json`; empty when the key is missing or its value is not a string.
std::string GetJsonStringField(const std::string& json, const std::string& key);

// The first element of a release list (text starting with '['), when it is an object.
bool FirstReleaseObject(const std::string& text, std::string& object);

struct ReleaseAsset {
    std::string name;     // as the release names it
    std::string url;      // browser_download_url
    std::string sha256;   // from the asset's "digest" ("sha256:" + 64 hex digits), lower case; may be empty
    unsigned long long size = 0;   // the asset's "size" in bytes; 0 when the release gives none
};

// The assets of a release object, in order.
std::vector<ReleaseAsset> ReleaseAssets(const std::string& releaseObject);

struct WindowsAssets {
    ReleaseAsset zip;         // the Windows archive; empty name and URL when none
    ReleaseAsset installer;   // the Windows installer; empty when none
    std::vector<ReleaseAsset> checksumFiles;   // "*.sha256", "*sha256sums*", "*checksums*"
};

// The archive and installer to offer, chosen by asset name (letter case ignored):
// names with linux, macos, darwin, mac- or -mac are skipped; setup/installer + .exe is
// the installer (the last wins); a .zip naming windows, win64, win32, win- or -win is
// the archive (the last wins), else the first plain .zip.
WindowsAssets FindWindowsAssets(const std::string& releaseObject);

// The digest a checksum file gives for `assetName`: a "<name>.sha256" file's first
// 64-digit word, or in a list file the line "<digest> <name>" (or "<digest> *<name>").
// Empty when the file names no such digest.
std::string DigestFromChecksumFile(const std::string& checksumFileName, const std::string& content,
                                   const std::string& assetName);
// Whether an asset of this name is a checksum file that may hold the digest of assetName.
bool IsChecksumFileFor(const std::string& checksumFileName, const std::string& assetName);
