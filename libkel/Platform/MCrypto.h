// Kel::MCrypto: the platform's message digests and HMACs, behind the `crypto`
// Lua library. A stateless service owned by the platform
// (MPlatform::GetCrypto); callable from any thread.
//
// Byte ranges carry a size_t length: a Lua string of any size hashes whole.
#ifndef KEL_PLATFORM_MCRYPTO_H
#define KEL_PLATFORM_MCRYPTO_H

#include <cstddef>

namespace Kel {

class MCrypto
{
public:
    // The `crypto` library's constants carry these numbers.
    enum Algorithm
    {
        kMD4 = 0,
        kMD5,
        kSHA1,
        kSHA224,
        kSHA256,
        kSHA384,
        kSHA512,

        kNumAlgorithms
    };

    // The longest digest (SHA-512).
    enum { kMaxDigestLength = 64 };

    struct Bytes
    {
        const void* data;
        size_t length;
    };

    // The published length in bytes; 0 outside 0..6.
    virtual unsigned GetDigestLength(int algorithm) const = 0;
    // Writes the digest (GetDigestLength bytes) to out. False, and nothing
    // written, for an unknown algorithm or one this system cannot compute.
    virtual bool CalculateDigest(int algorithm, const Bytes& data, unsigned char* out) const = 0;
    // HMAC (RFC 2104) of the data under the key with the algorithm's hash;
    // the same answers as CalculateDigest.
    virtual bool CalculateHMAC(int algorithm, const Bytes& key, const Bytes& data, unsigned char* out) const = 0;

protected:
    ~MCrypto() = default;
};

} // namespace Kel

#endif // KEL_PLATFORM_MCRYPTO_H
