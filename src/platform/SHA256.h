#pragma once

#include "Cancellation.h"

#include <QByteArray>
#include <QString>

#include <cstddef>

struct evp_md_ctx_st;
struct CryptoLibrary;

// SHA-256 through OpenSSL's EVP interface, which uses the processor's SHA
// instructions where it has them (Qt's own hash is several times slower).
class SHA256 {
public:
    SHA256();
    ~SHA256();
    SHA256(const SHA256&) = delete;
    SHA256& operator=(const SHA256&) = delete;

    void update(const void* data, size_t size);
    void update(const QByteArray& data) { update(data.constData(), size_t(data.size())); }
    // The 32 bytes of the digest; the hasher is spent afterwards.
    QByteArray finish();

    // 64 lower-case hexadecimal digits, two per byte in byte order.
    static QString hex(const QByteArray& digest);

    // The digest of the whole regular file at `path` in hexadecimal, read in
    // blocks of `blockSize` bytes: memory use does not grow with the file.
    // The file is opened without following a link and must be a regular file,
    // so a FIFO or a device at the path never blocks the caller. Throws
    // FileSystemError when the file cannot be opened or read, and
    // TaskCancelled when `token` is cancelled between two blocks.
    static constexpr qsizetype blockSize = 1 << 20;
    static QString ofFile(const QString& path, const CancellationToken* token = nullptr);
    // The same, only when the file still has `expectedSize` bytes once open;
    // otherwise FileSystemError (the file is not the one that was listed).
    static QString ofFile(const QString& path, int64_t expectedSize,
                          const CancellationToken* token = nullptr);

private:
    const CryptoLibrary* crypto_ = nullptr;
    evp_md_ctx_st* context_ = nullptr;
};
