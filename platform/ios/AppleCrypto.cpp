/*
 * Computes message digests and HMACs through OpenSSL 3 inside a library context of its own. The
 * constructor creates that context, loads the legacy and default providers into it, and fetches
 * one digest per table entry plus the HMAC implementation. Any of these may come back null, and
 * IsAvailable then refuses that algorithm. Both calculations work in a stack buffer of
 * kMaxDigestLength bytes and copy to out only when the length produced equals the table's length
 * for the algorithm. The destructor frees the fetched objects before unloading the providers and
 * freeing the context.
 */
#include "platform/ios/AppleCrypto.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/provider.h>

#include <algorithm>

namespace Kel {

namespace {

// Indexed by algorithm number. Each entry holds the OpenSSL name, used both to fetch the digest
// and as the HMAC digest parameter, and the output length in bytes that every result must match.
// For example, entry 4 is SHA256 with 32 bytes.
const struct
{
    const char* name;
    unsigned length;
} kAlgorithms[MCrypto::kNumAlgorithms] =
{
    { "MD4", 16 },
    { "MD5", 16 },
    { "SHA1", 20 },
    { "SHA224", 28 },
    { "SHA256", 32 },
    { "SHA384", 48 },
    { "SHA512", 64 },
};

// Range check against the table, so negative or too-large numbers never index kAlgorithms or
// fDigests.
bool IsKnown(int algorithm)
{
    return algorithm >= 0 && algorithm < MCrypto::kNumAlgorithms;
}

// Leaves OpenSSL's per-thread error queue as it was: a failure here is
// answered by the result, and must not turn up later in the TLS code of
// another library.
class ErrorMark
{
public:
    ErrorMark() { ERR_set_mark(); }
    ~ErrorMark() { ERR_pop_to_mark(); }
};

} // anonymous namespace

// Every handle starts null, so the destructor can run whichever step below failed.
AppleCrypto::AppleCrypto()
:   fContext(nullptr),
    fLegacy(nullptr),
    fDefault(nullptr),
    fDigests(),
    fHMAC(nullptr)
{
    ErrorMark mark;
    fContext = OSSL_LIB_CTX_new();
    if (!fContext)
    {
        // Without a context nothing is fetched, so every fDigests entry stays null and every
        // algorithm is unavailable.
        return;
    }
    // Either load may fail and leave a null provider. The fetches below then lack what that
    // provider supplies; for example, MD4 is missing without legacy.
    fLegacy = OSSL_PROVIDER_load(fContext, "legacy");
    fDefault = OSSL_PROVIDER_load(fContext, "default");
    for (int i = 0; i < kNumAlgorithms; ++i)
    {
        // A null result makes the algorithm unavailable for both digests and HMACs.
        fDigests[i] = EVP_MD_fetch(fContext, kAlgorithms[i].name, nullptr);
    }
    // Fetched once; each HMAC call builds its own EVP_MAC_CTX from it.
    fHMAC = EVP_MAC_fetch(fContext, "HMAC", nullptr);
}

AppleCrypto::~AppleCrypto()
{
    // Fetched objects go before the providers that supply them, and the context goes last.
    EVP_MAC_free(fHMAC);
    for (evp_md_st* digest : fDigests)
    {
        EVP_MD_free(digest);
    }
    if (fLegacy)
    {
        OSSL_PROVIDER_unload(fLegacy);
    }
    if (fDefault)
    {
        OSSL_PROVIDER_unload(fDefault);
    }
    OSSL_LIB_CTX_free(fContext);
}

unsigned AppleCrypto::GetDigestLength(int algorithm) const
{
    // Gives the table length even when the digest could not be fetched, e.g. 16 for MD4 without
    // the legacy provider; an unknown number gives 0.
    return IsKnown(algorithm) ? kAlgorithms[algorithm].length : 0;
}

bool AppleCrypto::IsAvailable(int algorithm) const
{
    return IsKnown(algorithm) && fDigests[algorithm];
}

bool AppleCrypto::CalculateDigest(int algorithm, const Bytes& data, unsigned char* out) const
{
    // Refused before any OpenSSL call; out is left untouched on every false return.
    if (!IsAvailable(algorithm) || !out)
    {
        return false;
    }
    ErrorMark mark;
    unsigned char digest[kMaxDigestLength];
    unsigned int length = 0;
    // EVP_Digest takes a size_t count: strings past 2 GiB hash whole.
    if (!EVP_Digest(data.length ? data.data : "", data.length, digest, &length, fDigests[algorithm], nullptr)
        || length != kAlgorithms[algorithm].length)
    {
        return false;
    }
    // Copies exactly the table length, e.g. 20 bytes for SHA1, so out must hold
    // GetDigestLength(algorithm) bytes.
    std::copy(digest, digest + length, out);
    return true;
}

bool AppleCrypto::CalculateHMAC(int algorithm, const Bytes& key, const Bytes& data, unsigned char* out) const
{
    if (!IsAvailable(algorithm) || !fHMAC || !out)
    {
        return false;
    }
    ErrorMark mark;
    // A fresh context per call; it is freed below whether or not the MAC succeeded.
    EVP_MAC_CTX* context = EVP_MAC_CTX_new(fHMAC);
    if (!context)
    {
        return false;
    }
    // A size of 0 lets OpenSSL take the digest name's length from the string itself.
    OSSL_PARAM parameters[] =
    {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char*>(kAlgorithms[algorithm].name), 0),
        OSSL_PARAM_construct_end(),
    };
    // An empty key is a key of no bytes, not a missing one.
    static const unsigned char kNoBytes[1] = { 0 };
    const unsigned char* keyBytes = key.length ? static_cast<const unsigned char*>(key.data) : kNoBytes;
    const unsigned char* dataBytes = data.length ? static_cast<const unsigned char*>(data.data) : kNoBytes;
    unsigned char mac[kMaxDigestLength];
    size_t length = 0;
    // The && chain stops at the first failing step, and a length other than the table's also
    // counts as failure.
    const bool done = EVP_MAC_init(context, keyBytes, key.length, parameters)
                      && EVP_MAC_update(context, dataBytes, data.length)
                      && EVP_MAC_final(context, mac, &length, sizeof(mac))
                      && length == kAlgorithms[algorithm].length;
    EVP_MAC_CTX_free(context);
    if (done)
    {
        std::copy(mac, mac + length, out);
    }
    return done;
}

} // namespace Kel
