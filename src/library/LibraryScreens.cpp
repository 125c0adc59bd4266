/*
 * Exposes the application's library state to QML as one singleton object. Property reads and
 * writes go straight to the settings, the indexing status, the library model and the callbacks in
 * Host, and the constructor relays their change signals as this object's notify signals. `browser`
 * makes a new browser model for each call and hands it to the JavaScript engine, wired to the
 * index, the file actions, Quick Look paging and the inspector. The source-files calls share one
 * rule: the highlighted row is found by looking up sourceFiles_'s selected id in its current list,
 * so a highlighted file missing from a new listing counts as none.
 */
#include "LibraryScreens.h"

#include "LibraryModel.h"
#include "index/IndexStore.h"
#include "index/IndexingStatus.h"
#include "settings/AppSettings.h"
#include "views/FileActions.h"
#include "views/FileItem.h"
#include "views/QmlSingleton.h"

#include <QQmlEngine>
#include <QVariantMap>

#include <algorithm>

LibraryScreens::LibraryScreens(Host host, QObject* parent) : QObject(parent), host_(std::move(host))
{
    // QML binds to this object's notify signals, so each underlying change is relayed here;
    // showInspectorChanged and selectedSourceChanged are not wired here, as the root model raises
    // them through notifyShowInspector and notifySelectedSource.
    connect(&host_.settings, &AppSettings::viewModeChanged, this, &LibraryScreens::viewModeChanged);
    connect(&host_.settings, &AppSettings::thumbnailSizeChanged, this, &LibraryScreens::thumbnailSizeChanged);
    connect(&host_.indexing, &IndexingStatus::phaseChanged, this, &LibraryScreens::scanningChanged);
    connect(&host_.indexing, &IndexingStatus::revisionChanged, this, &LibraryScreens::revisionChanged);
    connect(&host_.library, &LibraryModel::sourcesChanged, this, &LibraryScreens::sourcesChanged);
}

LibraryScreens::~LibraryScreens() = default;

LibraryScreens* LibraryScreens::create(QQmlEngine* engine, QJSEngine*)
{
    // The constructor needs a Host, which the QML engine cannot build, so the engine's instance
    // comes from QmlSingleton instead of a fresh object.
    return QmlSingleton::take<LibraryScreens>(engine);
}

QString LibraryScreens::viewMode() const
{
    return host_.settings.viewMode();
}

void LibraryScreens::setViewMode(const QString& mode)
{
    host_.settings.setViewMode(mode);
}

double LibraryScreens::thumbnailSize() const
{
    return host_.settings.thumbnailSize();
}

void LibraryScreens::setThumbnailSize(double size)
{
    host_.settings.setThumbnailSize(size);
}

bool LibraryScreens::scanning() const
{
    // Both the Scanning and Reading phases count as scanning; every other phase reads as false.
    const IndexingStatus::Phase& phase = host_.indexing.phase();
    return std::holds_alternative<IndexingStatus::Scanning>(phase) ||
           std::holds_alternative<IndexingStatus::Reading>(phase);
}

qint64 LibraryScreens::revision() const
{
    return host_.indexing.revision();
}

void LibraryScreens::setSelectedSource(const QString& id)
{
    // QML has no null string, so an empty id clears the selected source; `selectedSource` maps "no
    // source" back to an empty string the same way.
    host_.setSelectedSource(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
}

QVariantList LibraryScreens::sourceTiles() const
{
    QVariantList tiles;
    // Builds one map per source, in the order `sources()` gives them, under the keys sourceID,
    // title and countLine that the tiles read.
    for (const SourceStat& stat : host_.library.sources())
        tiles.append(
            QVariantMap{{QStringLiteral("sourceID"), stat.source.id},
                        {QStringLiteral("title"), InspectorModel::titleOfSource(stat.source.id)},
                        {QStringLiteral("countLine"), SourceFilesModel::countLine(stat.count, stat.bytes)}});
    return tiles;
}

LibraryBrowserModel* LibraryScreens::browser(const QString& itemID)
{
    const std::optional<FileFilter> filter = host_.filterOf(itemID);
    // The filter is empty for ids that are not sidebar destinations, and the initial sort is
    // derived from that same filter.
    auto* model = new LibraryBrowserModel(filter, LibraryBrowserModel::initialSort(filter), &host_.store);
    // The model has no QObject parent, so JavaScript ownership lets the QML garbage collector
    // delete it once no view refers to it.
    QQmlEngine::setObjectOwnership(model, QQmlEngine::JavaScriptOwnership);
    model->setActions(&host_.actions);
    model->follow(host_.indexing);
    // Qt drops both connections when the model is destroyed, so a collected browser stops
    // following Quick Look and stops inspecting.
    connect(this, &LibraryScreens::previewPaged, model, &LibraryBrowserModel::followPreview);
    connect(model, &LibraryBrowserModel::inspect, this,
            [this](const FileRecord& file) { host_.inspect(file); });
    // The first load does not wait for a revision.
    model->reload();
    return model;
}

void LibraryScreens::loadSourceFiles()
{
    // With no source selected nothing is read, and the previous list stays shown.
    if (const std::optional<QString> source = host_.selectedSource())
        sourceFiles_.load(host_.store, *source);
}

void LibraryScreens::selectSourceFile(int row)
{
    // A row outside the current list, such as -1 or one from a list since replaced, is ignored.
    if (row < 0 || row >= sourceFiles_.files().size())
        return;
    // The record is copied out of the list before the selection signals and the inspect callback
    // run.
    const FileRecord file = sourceFiles_.files().at(row);
    sourceFiles_.setSelectedFileID(file.id);
    host_.inspect(file);
}

namespace {
// The row of the highlighted file among `files`, or -1.
int rowOf(const QList<FileRecord>& files, std::optional<int64_t> id)
{
    if (!id)
        return -1;
    // A linear search by id; the list holds at most SourceFilesModel::fileLimit files.
    const auto at = std::find_if(files.begin(), files.end(), [&](const FileRecord& file) { return file.id == *id; });
    return at == files.end() ? -1 : int(at - files.begin());
}
} // namespace

int LibraryScreens::stepSourceFile(int step)
{
    const QList<FileRecord>& files = sourceFiles_.files();
    if (files.isEmpty())
        return -1;
    const int current = rowOf(files, sourceFiles_.selectedFileID());
    // With 5 files and none highlighted, step -1 gives row 4 and step 1 gives row 0; with row 3
    // highlighted, step 4 gives clamp(7, 0, 4) = 4, so the ends hold.
    const int row = current < 0 ? (step < 0 ? int(files.size()) - 1 : 0)
                                : std::clamp(current + step, 0, int(files.size()) - 1);
    // The row is always in range here, so selectSourceFile always highlights it and inspects it.
    selectSourceFile(row);
    return row;
}

bool LibraryScreens::previewSourceFile()
{
    const QList<FileRecord>& files = sourceFiles_.files();
    const int row = rowOf(files, sourceFiles_.selectedFileID());
    if (row < 0)
        return false;
    // The whole list goes along with the file so that Quick Look can page from it to its
    // neighbours.
    host_.actions.preview(files.at(row), files);
    return true;
}

QVariant LibraryScreens::highlightedSourceFile() const
{
    const QList<FileRecord>& files = sourceFiles_.files();
    const int row = rowOf(files, sourceFiles_.selectedFileID());
    // An empty QVariant reaches QML as null.
    return row < 0 ? QVariant() : QVariant::fromValue(FileItem(files.at(row)));
}

void LibraryScreens::previewInspected()
{
    // An empty list, so Quick Look shows only the inspected file and does not page.
    if (const std::optional<FileRecord>& file = inspector_.file())
        host_.actions.preview(*file, {});
}

void LibraryScreens::copyInspectedText()
{
    if (const std::optional<FileRecord>& file = inspector_.file())
        host_.actions.copyText(*file);
}

void LibraryScreens::revealInspected()
{
    // The reveal call takes a list; here it holds just the inspected file.
    if (const std::optional<FileRecord>& file = inspector_.file())
        host_.actions.revealInFinder({*file});
}
