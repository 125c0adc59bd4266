/*
 * Builds the inspector's texts from the inspected FileRecord. setFile stores the record and, when
 * another file arrives, readCamera reads the photo's camera attributes in the background on a
 * serial pool; the result becomes the camera rows only if it is still the latest reading. Every
 * other getter is computed from file_ on each call, so fileChanged alone refreshes them. Rows are
 * label/value pairs that items turns into QML maps with "label" and "value" keys.
 */
#include "InspectorModel.h"

#include "index/DownloadSource.h"
#include "platform/NativePath.h"
#include "platform/SetIfChanged.h"
#include "views/FileItem.h"
#include "views/Formatters.h"
#include "views/Theme.h"

#include <QDesktopServices>
#include <QDir>
#include <QVariantMap>

#include <cmath>

namespace {
// The ranges of real cameras, with room to spare; anything outside is a broken tag.
constexpr double kMaxFocalLength = 100'000; // mm
constexpr double kMinFNumber = 0.5;
constexpr double kMaxFNumber = 1'000;
constexpr double kMaxExposure = 86'400;     // s
constexpr double kMaxExposureDivisor = 1e7; // 1/10,000,000 s
constexpr double kMaxISO = 100'000'000;

// True only for a present, finite value inside [low, high], both ends included; a missing value,
// NaN or infinity fails.
bool within(const std::optional<double>& value, double low, double high)
{
    return value && std::isfinite(*value) && *value >= low && *value <= high;
}
} // namespace

InspectorModel::InspectorModel(QObject* parent) : InspectorModel(&PhotoMetadata::read, parent) {}

InspectorModel::InspectorModel(CameraReader reader, QObject* parent)
    : QObject(parent), reader_(std::move(reader))
{}

InspectorModel::~InspectorModel()
{
    // Waits for a camera reading still running, so none finishes against a destroyed model.
    cameraReading_.wait();
}

void InspectorModel::setFile(const std::optional<FileRecord>& file)
{
    // Compared before file_ is replaced. Clearing the file starts no reading and leaves the camera
    // rows as they were.
    const bool sameFile = file && file_ && file->id == file_->id;
    // A file indexed again keeps its reading; only another file reads anew.
    if (setIfChanged(this, file_, file, &InspectorModel::fileChanged) && file_ && !sameFile)
        readCamera();
}

void InspectorModel::readCamera()
{
    // Called only with a file set. A file that is no image gets empty camera rows at once, and
    // cameraRead still reports a published ending, with the generation dropLatest returns.
    if (file_->kind != FileKind::Image) {
        const uint64_t generation = cameraReading_.dropLatest();
        setCamera({});
        emit cameraRead(generation, true);
        return;
    }
    // Path and reader are copied into the task, so the background work touches no member of the
    // model.
    const QString path = file_->path;
    CameraReader reader = reader_;
    // One reading at a time, in the order asked: arrowing through photos
    // reads them one after the other rather than all at once.
    cameraReading_.supersede(
        this, [path, reader](const CancellationToken&) { return cameraRows(reader(path)); },
        [this](TaskOutcome<QList<Row>>& rows, uint64_t generation, bool latest) {
            // A reading of a file no longer shown never lands on the one shown now.
            if (latest)
                setCamera(rows.get());
            emit cameraRead(generation, latest);
        },
        TaskPools::serial());
}

void InspectorModel::setCamera(const QList<Row>& rows)
{
    setIfChanged(this, camera_, rows, &InspectorModel::cameraChanged);
}

QVariant InspectorModel::fileItem() const
{
    // An empty FileItem stands for no file, so QML always receives the same type.
    return file_ ? QVariant::fromValue(FileItem(*file_)) : QVariant::fromValue(FileItem());
}

QString InspectorModel::kindName() const
{
    return file_ ? FileKinds::toString(file_->kind) : QString();
}

QString InspectorModel::kindLine() const
{
    if (!file_)
        return {};
    const QString label = FileKinds::displayName(file_->kind);
    // A Document with extension "pdf" gives the kind label, a dot, then "PDF".
    return file_->ext.isEmpty() ? label : label + QStringLiteral(" \u00b7 ") + file_->ext.toUpper();
}

QString InspectorModel::dateText(const QDateTime& date)
{
    // Both date and time are converted to local time and formatted with the display locale.
    const QLocale locale = DisplayLocale::current();
    const QDateTime local = date.toLocalTime();
    return locale.toString(local.date(), Formatters::abbreviatedDateFormat(locale)) + QStringLiteral(", ") +
           locale.toString(local.time(), QLocale::ShortFormat);
}

QList<InspectorModel::Row> InspectorModel::details() const
{
    QList<Row> rows;
    if (!file_)
        return rows;
    const FileRecord& f = *file_;
    const auto date = [](const std::optional<QDateTime>& d) {
        // A missing or invalid date shows as a dash, so Modified and Created always have a row.
        return d && d->isValid() ? dateText(*d) : QStringLiteral("\u2014");
    };
    rows.append({QStringLiteral("Size"), Formatters::fileSize(f.size)});
    // Dimensions, duration, pages, Added and Last opened appear only when the record holds them.
    if (f.width && f.height)
        rows.append({QStringLiteral("Dimensions"),
                     QString::number(*f.width) + QStringLiteral(" \u00d7 ") + QString::number(*f.height)});
    if (f.duration)
        rows.append({QStringLiteral("Duration"), Theme::durationText(*f.duration)});
    if (f.pages)
        rows.append({QStringLiteral("Pages"), Formatters::count(*f.pages)});
    rows.append({QStringLiteral("Modified"), date(f.modified)});
    rows.append({QStringLiteral("Created"), date(f.created)});
    if (f.added)
        rows.append({QStringLiteral("Added"), date(f.added)});
    if (f.opened)
        rows.append({QStringLiteral("Last opened"), date(f.opened)});
    // The folder is the displayed path without its last segment; a file at the root leaves an
    // empty section, shown as "/".
    QString folder = NativePath::displayed(f.path).section(QLatin1Char('/'), 0, -2);
    if (folder.isEmpty())
        folder = QStringLiteral("/");
    const QString home = QDir::homePath();
    // With home at /home/u, /home/u/Pictures becomes ~/Pictures; the slash in the test keeps
    // /home/u2 from counting as inside home.
    if (folder == home || folder.startsWith(home + QLatin1Char('/')))
        folder = QStringLiteral("~") + folder.mid(home.size());
    rows.append({QStringLiteral("Where"), folder});
    return rows;
}

QString InspectorModel::titleOfSource(const QString& id)
{
    const auto known = KnownSource::byID().constFind(id);
    if (known != KnownSource::byID().constEnd())
        return known->title;
    // A "web:example.org" id gives "example.org"; any other unknown id is returned as it is.
    if (id.startsWith(QStringLiteral("web:")))
        return id.mid(4);
    return id;
}

QString InspectorModel::sourceTitle() const
{
    return file_ && file_->sourceID ? titleOfSource(*file_->sourceID) : QString();
}

QUrl InspectorModel::sourceLink() const
{
    // A link needs both a source id and a recorded address.
    if (!file_ || !file_->sourceID || !file_->sourceURL)
        return {};
    const QUrl url(*file_->sourceURL, QUrl::StrictMode);
    // Where-froms are written by whatever made the file, and a library may
    // hold one recorded before they were checked: only a web page is a link.
    if (!url.isValid() || !DownloadSource::webHost(url))
        return {};
    return url;
}

bool InspectorModel::openSourceLink() const
{
    const QUrl url = sourceLink();
    if (url.isEmpty())
        return false;
    return QDesktopServices::openUrl(url);
}

QString InspectorModel::sourceLinkText() const
{
    const QUrl url = sourceLink();
    if (url.isEmpty())
        return {};
    const QString host = url.host(QUrl::FullyEncoded);
    // Shows the host in its encoded form, or the whole address when it has no host.
    return host.isEmpty() ? url.toString(QUrl::FullyEncoded) : host;
}

QString InspectorModel::textTitle() const
{
    if (text().isEmpty())
        return {};
    // Reached only with text, which needs a file, so file_ is set here.
    return file_->kind == FileKind::Image ? QStringLiteral("Text in image") : QStringLiteral("Text");
}

QString InspectorModel::text() const
{
    return file_ ? file_->textExcerpt.value_or(QString()) : QString();
}

QList<InspectorModel::Row> InspectorModel::cameraRows(const CameraAttributes& a)
{
    QList<Row> rows;
    const QString make = a.make.value_or(QString());
    const QString model = a.model.value_or(QString());
    QString camera = model;
    // A model that already begins with the make, case ignored, is shown alone: make Canon with
    // model "Canon EOS R5" gives "Canon EOS R5", make Nikon with model "D750" gives "Nikon D750".
    // An empty make always matches, leaving the model; an empty model leaves the make.
    if (!model.toLower().startsWith(make.toLower()))
        camera = model.isEmpty() ? make : make + QLatin1Char(' ') + model;
    if (!camera.isEmpty())
        rows.append({QStringLiteral("Camera"), camera});
    if (a.lensModel && !a.lensModel->isEmpty())
        rows.append({QStringLiteral("Lens"), *a.lensModel});

    QStringList parts;
    // Whole millimetres: a focal length under 1 mm is no camera's.
    if (within(a.focalLength, 1, kMaxFocalLength))
        parts.append(QString::number(qint64(std::trunc(*a.focalLength))) + QStringLiteral(" mm"));
    if (within(a.fNumber, kMinFNumber, kMaxFNumber))
        parts.append(QStringLiteral("\u0192/") + QString::asprintf("%.1f", *a.fNumber));
    // Exposures of one second or more are written in seconds with one decimal, so exactly 1 s
    // gives "1.0 s"; shorter ones become a fraction with the truncated divisor, so 0.5 s gives
    // "1/2 s".
    if (within(a.exposureTime, 1, kMaxExposure)) {
        parts.append(QString::asprintf("%.1f s", *a.exposureTime));
    } else if (within(a.exposureTime, 1 / kMaxExposureDivisor, 1)) {
        const double divisor = 1 / *a.exposureTime;
        parts.append(QStringLiteral("1/") + QString::number(qint64(std::trunc(divisor))) +
                     QStringLiteral(" s"));
    }
    // Like the focal length, the ISO is truncated rather than rounded.
    if (within(a.isoSpeed, 1, kMaxISO))
        parts.append(QStringLiteral("ISO ") + QString::number(qint64(std::trunc(*a.isoSpeed))));
    // The exposure parts share one row, dot-separated; with no valid part the row is left out.
    if (!parts.isEmpty())
        rows.append({QStringLiteral("Exposure"), parts.join(QStringLiteral(" \u00b7 "))});
    return rows;
}

QVariantList InspectorModel::items(const QList<Row>& rows)
{
    QVariantList list;
    for (const Row& row : rows)
        list.append(QVariantMap{{QStringLiteral("label"), row.first}, {QStringLiteral("value"), row.second}});
    return list;
}
