// Kel::AppleCrypto: the platform's digests and HMACs over OpenSSL 3's
// libcrypto (EVP digests, EVP_MAC HMAC).
//
// MD4 lives only in OpenSSL's legacy provider. The service loads "legacy"
// and "default" into a library context of its own, so that the process's
// default context, which TLS uses, stays exactly as OpenSSL's configuration
// makes it. Where the legacy provider cannot be loaded, MD4 digests and
// HMACs are refused (false, nothing written); nothing else changes.
#ifndef KEL_PLATFORM_IOS_APPLECRYPTO_H
#define KEL_PLATFORM_IOS_APPLECRYPTO_H

#include "Platform/MCrypto.h"

struct evp_mac_st;
struct evp_md_st;
struct ossl_lib_ctx_st;
struct ossl_provider_st;

namespace Kel {

class AppleCrypto : public MCrypto
{
public:
    AppleCrypto();
    virtual ~AppleCrypto();
    AppleCrypto(const AppleCrypto&) = delete;
    AppleCrypto& operator=(const AppleCrypto&) = delete;

    unsigned GetDigestLength(int algorithm) const override;
    bool CalculateDigest(int algorithm, const Bytes& data, unsigned char* out) const override;
    bool CalculateHMAC(int algorithm, const Bytes& key, const Bytes& data, unsigned char* out) const override;

    // Whether the algorithm can be computed here (MD4 needs the legacy
    // provider).
    bool IsAvailable(int algorithm) const;

private:
    ossl_lib_ctx_st* fContext;
    ossl_provider_st* fLegacy;
    ossl_provider_st* fDefault;
    evp_md_st* fDigests[kNumAlgorithms];
    evp_mac_st* fHMAC;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_APPLECRYPTO_H
