/*
 * Holds the indexing status on the GUI thread and decides when the status line a window draws is
 * redrawn. Each setter stores its value through setIfChanged, so a signal fires only when the
 * value really differs. lineChanged then either shows the new text at once or leaves a count
 * change for the next beat of beatTimer_. The post* methods hand the matching setter to posts_, so
 * writers on other threads have their changes made here, in the order they posted them.
 */
#include "IndexingStatus.h"

#include "platform/DisplayLocale.h"
#include "platform/SetIfChanged.h"

#include <QLocale>

namespace {
template <class... Cases> struct Overloaded : Cases... {
    using Cases::operator()...;
};
template <class... Cases> Overloaded(Cases...) -> Overloaded<Cases...>;

const QString kSeparator = QStringLiteral(" \u00b7 ");
} // namespace

// shownText_ is declared after phase_ and the flags that text() reads, so they are already set
// here and the first shown line is "Getting ready".
IndexingStatus::IndexingStatus(QObject* parent) : QObject(parent), shownText_(text())
{
    beatTimer_.setInterval(beatInterval);
    connect(&beatTimer_, &QTimer::timeout, this, &IndexingStatus::beatOnce);
}

IndexingStatus::~IndexingStatus()
{
    posts_.close();
}

void IndexingStatus::setPhase(const Phase& phase)
{
    const auto* scanning = std::get_if<Scanning>(&phase);
    const auto* wasScanning = std::get_if<Scanning>(&phase_);
    // wasScanning is never null when scanning is set, because both phases then hold the same
    // alternative. For example, Scanning{"Documents", 10} followed by Scanning{"Documents", 20} is
    // onlyCounts and waits for the beat, while a change from Scanning to Reading shows at once.
    const bool onlyCounts = phase.index() == phase_.index() && (!scanning || scanning->folder == wasScanning->folder);
    if (setIfChanged(this, phase_, phase, &IndexingStatus::phaseChanged))
        lineChanged(onlyCounts);
}

void IndexingStatus::lineChanged(bool onlyCounts)
{
    // Once nothing is busy, the final line such as "Up to date" shows at once, and the beat stands
    // still.
    if (!busy()) {
        beatTimer_.stop();
        showText();
        return;
    }
    // The first busy change starts the beat, and later changes leave its timing alone.
    if (!beatTimer_.isActive())
        beatTimer_.start();
    if (!onlyCounts)
        showText();
}

void IndexingStatus::showText()
{
    setIfChanged(this, shownText_, text(), &IndexingStatus::shownTextChanged);
}

void IndexingStatus::beatOnce()
{
    // Any counts held back since the last change of phase show here, in the same frame as the
    // beat.
    showText();
    ++beat_;
    emit beatChanged();
}

void IndexingStatus::setRevision(qint64 revision)
{
    setIfChanged(this, revision_, revision, &IndexingStatus::revisionChanged);
}

void IndexingStatus::increaseRevision()
{
    setRevision(revision_ + 1);
}

void IndexingStatus::setChangesMayBeLate(bool late)
{
    // phaseChanged is emitted because the text and changesMayBeLate properties both notify on it.
    if (setIfChanged(this, changesMayBeLate_, late, &IndexingStatus::phaseChanged))
        lineChanged(false);
}

void IndexingStatus::setOpeningLibrary(bool opening)
{
    if (setIfChanged(this, openingLibrary_, opening, &IndexingStatus::phaseChanged))
        lineChanged(false);
}

void IndexingStatus::postChangesMayBeLate(bool late)
{
    posts_.post([this, late] { setChangesMayBeLate(late); });
}

void IndexingStatus::postPhase(const Phase& phase)
{
    posts_.post([this, phase] { setPhase(phase); });
}

void IndexingStatus::postRevisionIncrease()
{
    posts_.post([this] { increaseRevision(); });
}

void IndexingStatus::postScanFinished()
{
    posts_.post([this] {
        ++scansFinished_;
        emit scanFinished();
    });
}

void IndexingStatus::postLibraryError(const QString& description)
{
    posts_.post([this, description] { reportLibraryError(description); });
}

void IndexingStatus::reportLibraryError(const QString& description)
{
    // An empty description never becomes an error, and once an error is kept, later ones are
    // dropped.
    if (!libraryError_.isEmpty() || description.isEmpty())
        return;
    libraryError_ = description;
    emit libraryErrorChanged();
}

QString IndexingStatus::text() const
{
    // Opening the library outranks every phase and the note about late changes.
    if (openingLibrary_)
        return openingLibraryText;
    if (changesMayBeLate_)
        return text(phase_) + kSeparator + QStringLiteral("Changes may show late");
    return text(phase_);
}

QString IndexingStatus::text(const Phase& phase)
{
    const QLocale locale = DisplayLocale::current();
    return std::visit(Overloaded{
                          [&](const Scanning& scanning) -> QString {
                              return QLatin1String("Scanning ") + scanning.folder + kSeparator +
                                     locale.toString(qint64(scanning.found)) +
                                     (scanning.found == 1 ? QLatin1String(" item") : QLatin1String(" items"));
                          },
                          [&](const Reading& reading) -> QString {
                              return QLatin1String("Reading contents") + kSeparator +
                                     locale.toString(qint64(reading.remaining)) + QLatin1String(" left");
                          },
                          [](const Idle&) -> QString { return QStringLiteral("Getting ready"); },
                          [](const Ready&) -> QString { return QStringLiteral("Up to date"); },
                      },
                      phase);
}

QString IndexingStatus::phaseName() const
{
    return std::visit(Overloaded{
                          [](const Scanning&) { return QStringLiteral("scanning"); },
                          [](const Reading&) { return QStringLiteral("reading"); },
                          [](const Idle&) { return QStringLiteral("idle"); },
                          [](const Ready&) { return QStringLiteral("ready"); },
                      },
                      phase_);
}

bool IndexingStatus::busy() const
{
    return openingLibrary_ || std::holds_alternative<Scanning>(phase_) ||
           std::holds_alternative<Reading>(phase_);
}
