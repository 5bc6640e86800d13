// SHA-256 digests through the system's cryptography provider (bcrypt), fed block by
// block so a download can be hashed while it is written.
#pragma once
#include "base/text.h"

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    // False when the provider could not be opened or a block could not be hashed.
    bool Ok() const { return ok_; }
    void Update(const void* data, size_t size);
    // The digest as 64 lower-case hexadecimal digits; empty when hashing failed.
    // Ends the hash: further calls give an empty text.
    std::string FinishHex();

private:
    void* algorithm_ = nullptr;
    void* hash_ = nullptr;
    bool ok_ = false;
};

// Whether a text is 64 hexadecimal digits; the digest written in lower case, or empty.
std::string NormalizeSha256Hex(const std::string& text);
