// The digest module, "ondrel-crypto.so": OpenSSL's calls for SHA256, which
// only this module links.
#include "CryptoLibrary.h"

extern "C" __attribute__((visibility("default"))) const CryptoLibrary* ondrel_crypto_library()
{
    static const CryptoLibrary library{
        &EVP_MD_CTX_new, &EVP_MD_CTX_free, &EVP_sha256, &EVP_DigestInit_ex, &EVP_DigestUpdate, &EVP_DigestFinal_ex,
    };
    return &library;
}
