// SHA-256 over bcrypt's provider: open, hash blocks, finish as hexadecimal text.
#include "updates/sha256.h"
#include <bcrypt.h>
#include <vector>

Sha256::Sha256()
{
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    // A nonzero status is a failure. Each handle is kept as soon as it is opened, so the
    // destructor frees whatever succeeded, and ok_ stays false.
    if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) return;
    algorithm_ = algorithm;
    BCRYPT_HASH_HANDLE hash = nullptr;
    // A null object buffer of size 0 lets the provider allocate the hash object itself.
    if (BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) != 0) return;
    hash_ = hash;
    ok_ = true;
}

Sha256::~Sha256()
{
    if (hash_) BCryptDestroyHash(static_cast<BCRYPT_HASH_HANDLE>(hash_));
    if (algorithm_) BCryptCloseAlgorithmProvider(static_cast<BCRYPT_ALG_HANDLE>(algorithm_), 0);
}

void Sha256::Update(const void* data, size_t size)
{
    const UCHAR* bytes = static_cast<const UCHAR*>(data);
    while (ok_ && size > 0) {
        // BCryptHashData takes a ULONG length, so large buffers go in pieces of 0x40000000 bytes:
        // 3 GiB takes three calls.
        ULONG part = size > 0x40000000 ? 0x40000000 : static_cast<ULONG>(size);
        if (BCryptHashData(static_cast<BCRYPT_HASH_HANDLE>(hash_), const_cast<UCHAR*>(bytes), part, 0) != 0)
            ok_ = false;
        bytes += part;
        size -= part;
    }
}

std::string Sha256::FinishHex()
{
    if (!ok_) return std::string();
    // Clearing ok_ first means a second call returns empty and the hash is never finished twice.
    ok_ = false;
    UCHAR digest[32];
    if (BCryptFinishHash(static_cast<BCRYPT_HASH_HANDLE>(hash_), digest, sizeof digest, 0) != 0) return std::string();
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    // Each byte becomes two digits, high nibble first: 0x3c gives "3c".
    for (UCHAR b : digest) {
        hex += kHex[b >> 4];
        hex += kHex[b & 15];
    }
    return hex;
}
