/*
 * Checks an update feed whose address, interval, automatic flag and last-check time live in the
 * preferences. A timer or a user request starts one GET; its reply is parsed into the newest later
 * release, and finish records the time, keeps the result, tells the window and schedules again.
 * reply_ marks a check in flight and blocks both a second check and scheduling; nothing runs until
 * startUpdater.
 */
#include "UpdateController.h"

#include "platform/SetIfChanged.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <cmath>

namespace {
const QString kFeedURL = QStringLiteral("updateFeedURL");
const QString kAutomatic = QStringLiteral("automaticallyChecksForUpdates");
const QString kInterval = QStringLiteral("updateCheckInterval");
const QString kLastCheck = QStringLiteral("lastUpdateCheck");

// The first scheduled check of a new install waits this long after launch.
constexpr qint64 kFirstCheckDelayMs = 60'000;
// Keeps an overdue check from firing at once after launch or a settings change.
constexpr qint64 kShortestDelayMs = 10'000;
constexpr int kTransferTimeoutMs = 30'000;

// Plain HTTP is accepted only on this machine (tests serve the feed there).
bool isAcceptable(const QUrl& url)
{
    // A URL without a host is refused whatever its scheme.
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    const QString host = url.host();
    // Plain http passes only for "localhost" or a loopback address such as 127.0.0.1.
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}
} // namespace

UpdateController::UpdateController(std::shared_ptr<PreferencesStore> defaults, QString currentVersion,
                                   bool startingUpdater, QObject* parent)
    : QObject(parent), defaults_(std::move(defaults)), currentVersion_(std::move(currentVersion)),
      network_(new QNetworkAccessManager(this))
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &UpdateController::checkForUpdatesInBackground);
    if (startingUpdater)
        startUpdater();
}

UpdateController::~UpdateController()
{
    if (reply_) {
        // Disconnecting first keeps the finished handler, which abort triggers, from running
        // finish on an object being destroyed.
        reply_->disconnect(this);
        reply_->abort();
    }
}

void UpdateController::startUpdater()
{
    if (started_)
        return;
    started_ = true;
    setCanCheck(true);
    schedule();
}

bool UpdateController::automaticallyChecksForUpdates() const
{
    // No stored value counts as on.
    return defaults_->booleanObject(kAutomatic).value_or(true);
}

void UpdateController::setAutomaticallyChecksForUpdates(bool value)
{
    const bool changed = value != automaticallyChecksForUpdates();
    defaults_->setValue(kAutomatic, value);
    if (changed)
        emit automaticallyChecksForUpdatesChanged();
    // Called even without a change, so turning checks off stops the timer and clears nextCheck_.
    schedule();
}

QUrl UpdateController::feedURL() const
{
    const std::optional<QString> text = defaults_->string(kFeedURL);
    // An unset or all-whitespace setting falls back to defaultFeedURL; otherwise the trimmed text
    // is used.
    return QUrl(text && !text->trimmed().isEmpty() ? text->trimmed() : defaultFeedURL);
}

int UpdateController::checkInterval() const
{
    const double seconds = defaults_->number(kInterval).value_or(defaultInterval);
    // Infinite or NaN values take the default; others are clamped to the allowed range, and the
    // int cast drops any fraction.
    if (!std::isfinite(seconds))
        return defaultInterval;
    return int(std::clamp(seconds, double(minimumInterval), double(maximumInterval)));
}

std::optional<QDateTime> UpdateController::lastCheck() const
{
    const std::optional<double> seconds = defaults_->number(kLastCheck);
    // Anything outside the years a clock can show is no record at all.
    if (!seconds || !std::isfinite(*seconds) || *seconds < 0 || *seconds > 1e11)
        return std::nullopt;
    // finish stores fractional seconds, so they are scaled back to milliseconds here.
    return QDateTime::fromMSecsSinceEpoch(qint64(*seconds * 1000), Qt::UTC);
}

std::optional<QDateTime> UpdateController::nextScheduledCheck() const { return nextCheck_; }

void UpdateController::checkForUpdates() { startCheck(true); }

void UpdateController::checkForUpdatesInBackground() { startCheck(false); }

void UpdateController::startCheck(bool userInitiated)
{
    // Ignored before startUpdater and while a reply is pending, so two requests never overlap.
    if (!started_ || reply_)
        return;
    const QUrl url = feedURL();
    // A refused address still goes through finish: the time is recorded and the next check
    // scheduled as after any failure.
    if (!isAcceptable(url)) {
        Result result;
        result.outcome = Outcome::Failed;
        result.error = QStringLiteral("The update feed address must be an HTTPS address.");
        result.userInitiated = userInitiated;
        finish(result);
        return;
    }
    timer_.stop();
    setCanCheck(false);
    QNetworkRequest request(url);
    request.setTransferTimeout(kTransferTimeoutMs);
    // Refuses redirects that would drop from HTTPS to plain HTTP.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Ondrel/") + currentVersion_);
    QNetworkReply* reply = network_->get(request);
    reply_ = reply;
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
        // Aborting ends the download once it passes maximumFeedBytes; the reply then finishes with
        // OperationCanceledError.
        if (received > maximumFeedBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, userInitiated] {
        reply->deleteLater();
        // Cleared before finish so that schedule, which stops while reply_ is set, can arm the
        // timer again.
        reply_ = nullptr;
        Result result;
        result.userInitiated = userInitiated;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() == QNetworkReply::OperationCanceledError) {
            result.outcome = Outcome::Failed;
            result.error = QStringLiteral("The update feed is too large.");
        } else if (reply->error() != QNetworkReply::NoError && status == 0) {
            result.outcome = Outcome::Failed;
            result.error = reply->errorString();
        } else if (status != 200) {
            result.outcome = Outcome::Failed;
            result.error = QStringLiteral("The update server answered with status %1.").arg(status);
        } else {
            try {
                // UpdateFeed::parse reports bad feeds through UserError, caught below.
                const QList<UpdateRelease> releases = UpdateFeed::parse(reply->read(maximumFeedBytes));
                result.release = UpdateFeed::newestAfter(releases, currentVersion_);
                result.outcome = result.release ? Outcome::UpdateAvailable : Outcome::UpToDate;
            } catch (const UserError& error) {
                result.outcome = Outcome::Failed;
                result.error = error.errorDescription();
            }
        }
        finish(result);
    });
}

void UpdateController::finish(Result result)
{
    defaults_->setValue(kLastCheck, double(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
    // Background checks that find nothing new or fail stay silent; only resultChanged and
    // checkFinished go out.
    const bool show = result.userInitiated || result.outcome == Outcome::UpdateAvailable;
    result_ = std::move(result);
    // Re-enables checking, which startCheck turned off while the request was out.
    setCanCheck(started_);
    emit resultChanged();
    emit checkFinished();
    if (show)
        emit presentResult();
    schedule();
}

void UpdateController::schedule()
{
    timer_.stop();
    nextCheck_.reset();
    if (!started_ || reply_ || !automaticallyChecksForUpdates())
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const qint64 intervalMs = qint64(checkInterval()) * 1000;
    const std::optional<QDateTime> last = lastCheck();
    // Example with a one-day interval: a check an hour ago gives 86,400,000 − 3,600,000 =
    // 82,800,000 ms; one two days ago gives a negative delay, raised to 10,000 ms; no record waits
    // 60,000 ms.
    qint64 delay = last ? now.msecsTo(last->addMSecs(intervalMs)) : kFirstCheckDelayMs;
    // The upper bound also caps a last check stamped in the future by a changed clock at one
    // interval.
    delay = std::clamp(delay, kShortestDelayMs, intervalMs);
    nextCheck_ = now.addMSecs(delay);
    // nextCheck_ is kept only for display and is cleared whenever schedule returns early.
    timer_.start(std::chrono::milliseconds(delay));
}

void UpdateController::setCanCheck(bool value)
{
    setIfChanged(this, canCheck_, value, &UpdateController::canCheckForUpdatesChanged);
}

QString UpdateController::resultTitle() const
{
    if (!result_)
        return {};
    switch (result_->outcome) {
    case Outcome::UpToDate:
        return QStringLiteral("Ondrel is up to date");
    case Outcome::UpdateAvailable:
        return QStringLiteral("A newer Ondrel is available");
    case Outcome::Failed:
        break;
    }
    // Failed leaves the switch and lands here.
    return QStringLiteral("Couldn't check for updates");
}

QString UpdateController::resultMessage() const
{
    if (!result_)
        return {};
    switch (result_->outcome) {
    case Outcome::UpToDate:
        return QStringLiteral("You have the newest version, %1.").arg(currentVersion_);
    case Outcome::UpdateAvailable:
        return QStringLiteral("Version %1 is ready to download. You have %2.")
            .arg(result_->release->displayVersion, currentVersion_);
    case Outcome::Failed:
        break;
    }
    // For Failed, the text stored by startCheck or its reply handler.
    return result_->error;
}

QUrl UpdateController::resultURL() const
{
    // Empty when there is no result or it carries no release.
    if (!result_ || !result_->release)
        return {};
    return result_->release->downloadURL;
}
