/*
 * Connects the Ask screen to the application through the Host it was given. It renders an answer's
 * markdown as rich text in the screen's colours and size. A clicked link goes either to one of the
 * turn's numbered sources, through host_.open, or to the desktop, through host_.openExternally.
 */
#include "AskScreens.h"

#include "AnswerMarkdown.h"
#include "platform/SetIfChanged.h"
#include "views/QmlSingleton.h"

#include <QQmlEngine>

AskScreens::AskScreens(Host host, QObject* parent) : QObject(parent), host_(std::move(host)) {}

AskScreens::~AskScreens() = default;

AskScreens* AskScreens::create(QQmlEngine* engine, QJSEngine*)
{
    return QmlSingleton::take<AskScreens>(engine);
}

void AskScreens::setFocusComposer(bool value)
{
    setIfChanged(this, focusComposer_, value, &AskScreens::focusComposerChanged);
}

QString AskScreens::renderAnswer(const QString& answer, const QColor& citationColor, const QColor& linkColor,
                                 int pixelSize) const
{
    AnswerMarkdown::Style style;
    style.citationColor = citationColor.name(QColor::HexRgb);
    style.linkColor = linkColor.name(QColor::HexRgb);
    style.citationPixelSize = pixelSize;
    return AnswerMarkdown::toRichText(answer, style);
}

bool AskScreens::openLink(int row, const QString& link)
{
    // A citation link is tried first, so it never reaches the openable test, and its number is
    // looked up only among the sources of the turn at `row`.
    if (const std::optional<int> number = AnswerMarkdown::citationNumber(link))
        return openCitation(row, *number);
    if (!AnswerMarkdown::isOpenableLink(link))
        return false;
    // With no openExternally callback, an openable link is dropped but still counts as acted on.
    if (host_.openExternally)
        host_.openExternally(QUrl(link, QUrl::StrictMode));
    return true;
}

bool AskScreens::openCitation(int row, int number)
{
    const QList<AskTurn>& turns = host_.model.turns();
    if (row < 0 || row >= turns.size())
        return false;
    const auto entry = turns[row].citations.constFind(number);
    if (entry == turns[row].citations.constEnd())
        return false;
    if (host_.open)
        host_.open(*entry);
    return true;
}
