#pragma once

#include <openssl/evp.h>

// OpenSSL's calls of SHA256. libcrypto is linked only into the module
// "ondrel-crypto.so", loaded at the first digest (see ModuleLoader): the
// window, which hashes files only when asked to find duplicates, does not
// load and relocate it at every start.
struct CryptoLibrary {
    decltype(&::EVP_MD_CTX_new) mdContextNew;
    decltype(&::EVP_MD_CTX_free) mdContextFree;
    decltype(&::EVP_sha256) sha256;
    decltype(&::EVP_DigestInit_ex) digestInit;
    decltype(&::EVP_DigestUpdate) digestUpdate;
    decltype(&::EVP_DigestFinal_ex) digestFinal;

    // The calls, the module loaded at the first call; null when it cannot be
    // loaded. Any thread.
    static const CryptoLibrary* get();
};
