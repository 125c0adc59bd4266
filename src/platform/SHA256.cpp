/*
 * Computes SHA-256 digests of byte buffers and whole files through digest functions of a crypto
 * module that is looked up once per process. An SHA256 object gets a digest context from the
 * module in its constructor, feeds it in update, reads the result once in finish and frees it in
 * its destructor. hashFile opens the file and can check its size first. It then feeds the hasher
 * one block at a time from a single buffer, checks for cancellation before each read and returns
 * the digest in hexadecimal.
 */
#include "SHA256.h"

#include "CryptoLibrary.h"
#include "ModuleLoader.h"
#include "RegularFile.h"
#include "UserError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <optional>
#include <unistd.h>

#ifndef ONDREL_CRYPTO_MODULE_BUILD_PATH
#define ONDREL_CRYPTO_MODULE_BUILD_PATH ""
#endif

namespace {
QString hashFile(const QString& path, std::optional<int64_t> expectedSize, const CancellationToken* token)
{
    const std::optional<RegularFile> file = RegularFile::open(path);
    if (!file)
        throw FileSystemError(QStringLiteral("Couldn't open “%1” for reading.").arg(path));
    // The size is that of the file already opened, so a file swapped in after it was listed is
    // refused rather than hashed.
    if (expectedSize && file->size() != *expectedSize)
        throw FileSystemError(QStringLiteral("“%1” changed while it was read.").arg(path));
    // The kernel reads further ahead for a file read from start to end.
    ::posix_fadvise(file->fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
    // One buffer is reused for every block, so memory stays at blockSize whatever the file's size.
    const std::unique_ptr<char[]> buffer(new char[size_t(SHA256::blockSize)]);
    SHA256 hasher;
    for (;;) {
        if (token)
            token->throwIfCancelled();
        const ssize_t n = ::read(file->fd(), buffer.get(), size_t(SHA256::blockSize));
        if (n < 0) {
            // A read interrupted by a signal is tried again instead of being reported as a
            // failure.
            if (errno == EINTR)
                continue;
            throw FileSystemError(QStringLiteral("Couldn't read “%1”: %2")
                                      .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        }
        // End of file; an empty file gives the digest of no bytes.
        if (n == 0)
            break;
        hasher.update(buffer.get(), size_t(n));
    }
    return SHA256::hex(hasher.finish());
}
} // namespace

const CryptoLibrary* CryptoLibrary::get()
{
    // A function-local static: the lookup runs once, and a failed one stays null, so every later
    // SHA256 constructor throws.
    static const CryptoLibrary* library = ModuleLoader::calls<CryptoLibrary>(
        "ONDREL_CRYPTO_MODULE", QStringLiteral("ondrel-crypto.so"),
        QStringLiteral(ONDREL_CRYPTO_MODULE_BUILD_PATH), "ondrel_crypto_library");
    return library;
}

SHA256::SHA256() : crypto_(CryptoLibrary::get())
{
    // Without the module no file can be checked: each is then one that could not be read.
    if (!crypto_)
        throw FileSystemError(QStringLiteral("Couldn't check the file's contents: the checksum library could not be loaded."));
    context_ = crypto_->mdContextNew();
    // A missing context or a failed initialisation frees what was made and is reported as out of
    // memory.
    if (!context_ || crypto_->digestInit(context_, crypto_->sha256(), nullptr) != 1) {
        crypto_->mdContextFree(context_);
        throw std::bad_alloc();
    }
}

SHA256::~SHA256()
{
    crypto_->mdContextFree(context_);
}

void SHA256::update(const void* data, size_t size)
{
    // Zero-length updates never reach the library, so an empty QByteArray's pointer is never
    // passed on.
    if (size > 0)
        crypto_->digestUpdate(context_, data, size);
}

QByteArray SHA256::finish()
{
    // Sized for the largest digest the interface can return, then cut to the length it reports: 32
    // bytes for SHA-256.
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    crypto_->digestFinal(context_, reinterpret_cast<unsigned char*>(digest.data()), &length);
    digest.truncate(qsizetype(length));
    return digest;
}

QString SHA256::hex(const QByteArray& digest)
{
    // toHex writes two lower-case digits per byte, so 32 bytes give 64 characters.
    return QString::fromLatin1(digest.toHex());
}

QString SHA256::ofFile(const QString& path, const CancellationToken* token)
{
    return hashFile(path, std::nullopt, token);
}

QString SHA256::ofFile(const QString& path, int64_t expectedSize, const CancellationToken* token)
{
    return hashFile(path, expectedSize, token);
}
