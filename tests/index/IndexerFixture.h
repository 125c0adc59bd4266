#pragma once

#include "IndexerTestSources.h"
#include "index/IndexStore.h"
#include "index/Indexer.h"
#include "index/IndexingStatus.h"
#include "support/TempDir.h"
#include "support/Waiting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>

using namespace std::chrono_literals;

inline void write(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(contents), contents.size());
}

inline void move(const QString& from, const QString& to)
{
    ASSERT_EQ(std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()), 0)
        << from.toStdString() << " -> " << to.toStdString();
}

// An indexer over a library file and a root folder of a temporary tree, with
// the real scanner and extraction, and quick coalescing.
class IndexerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = dir.mkdir("root");
        openStore(dir.file("data/Library.sqlite"));
        // Quick coalescing keeps the tests short; the behaviour is the same at 1.5 s and 1 s.
        options.watcherLatency = 0.05;
        options.flushDelay = 50ms;
    }
    void TearDown() override { indexer.reset(); }

    void openStore(const QString& path) { store = std::make_unique<IndexStore>(path); }
    void makeIndexer(IndexerSources sources = indexerTestSources())
    {
        indexer = std::make_unique<Indexer>(*store, status, std::move(sources), options);
    }

    // Waits while the indexer moves on: its status, the rows it stores, the
    // text it reads. A library a test has damaged reads as no rows.
    bool waitFor(const std::function<bool()>& condition)
    {
        return waitUntil(condition, [&] {
            const auto readable = [](const auto& read) -> int64_t {
                try {
                    return read();
                } catch (const SQLiteError&) {
                    return -1;
                }
            };
            return std::tuple(status.revision(), status.scansFinished(), status.text(),
                              readable([&] { return rowCount(); }),
                              readable([&] { return store->fileRows().pendingTextCount(); }));
        });
    }

    bool settled() const
    {
        return std::holds_alternative<IndexingStatus::Ready>(status.phase()) &&
               store->fileRows().pendingTextCount() == 0;
    }
    // Starts, then waits until the scan is stored, the watcher runs and no text waits.
    void startAndSettle(const QStringList& roots)
    {
        const qint64 before = status.scansFinished();
        indexer->start(roots);
        ASSERT_TRUE(
            waitFor([&] { return status.scansFinished() > before && indexer->isWatching() && settled(); }));
    }

    std::optional<FileRecord> row(const QString& path) const
    {
        const QList<SQLRow> rows =
            store->db().query("SELECT f.* FROM files f WHERE path = ?", {SQLValue::text(path)});
        if (rows.isEmpty())
            return std::nullopt;
        return FileRecord::fromRow(rows.first());
    }
    std::optional<int64_t> textState(const QString& path) const
    {
        const SQLValue value =
            store->db().scalar("SELECT text_state FROM files WHERE path = ?", {SQLValue::text(path)});
        if (!value.isInteger())
            return std::nullopt;
        return std::get<int64_t>(value.storage());
    }
    int64_t rowCount() const
    {
        return std::get<int64_t>(store->db().scalar("SELECT COUNT(*) FROM files").storage());
    }
    QSet<QString> indexedUnder(const QString& folder) const
    {
        QSet<QString> paths;
        for (const SQLRow& r : store->db().query("SELECT path FROM files"))
            if (r.string("path")->startsWith(folder + "/"))
                paths.insert(*r.string("path"));
        return paths;
    }
    // The files a full scan of `folder` finds on disk now (no packages here):
    // regular files outside hidden and skipped folders.
    static QSet<QString> onDisk(const QString& folder)
    {
        namespace fs = std::filesystem;
        const QSet<QString> skipped = indexerTestSources().skippedFolderNames;
        QSet<QString> paths;
        std::error_code error;
        fs::recursive_directory_iterator it(QFile::encodeName(folder).toStdString(), error);
        for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            const QString name = QFile::decodeName(QByteArray::fromStdString(it->path().filename().string()));
            const bool hidden = name.startsWith('.');
            if (it->is_directory(error)) {
                if (hidden || skipped.contains(name))
                    it.disable_recursion_pending();
            } else if (!hidden && it->is_regular_file(error) && !it->is_symlink(error)) {
                paths.insert(QFile::decodeName(QByteArray::fromStdString(it->path().string())));
            }
        }
        return paths;
    }
    // Writes a file at the root and waits until a flush has stored it: every
    // change made before it has been through a flush too. `top` is the root as
    // the indexer was given it.
    void fence(const QString& name = "fence.zip", const QString& top = QString())
    {
        const QString path = (top.isEmpty() ? root : top) + "/" + name;
        // Of a kind that has no text to read (by its name: an archive): it only marks a flush.
        const QByteArray contents = QByteArray(1, '\0') + QByteArray::number(++fences_);
        write(path, contents);
        ASSERT_TRUE(waitFor([&] {
            auto r = row(path);
            return r && r->size == contents.size();
        }));
    }

    TempDir dir;
    QString root;
    std::unique_ptr<IndexStore> store;
    IndexingStatus status;
    IndexerOptions options;
    std::unique_ptr<Indexer> indexer;
    int fences_ = 0;
};
