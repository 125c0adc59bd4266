#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The texts of the meeting views that need nothing of the application, as
// the QML singleton `MeetingTexts`, which every engine makes for itself: so
// the citation chip works on any screen that imports Ondrel.Meetings,
// whether or not the Meetings screens' own singleton was given.
class MeetingTextsSingleton : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(MeetingTexts)
    QML_SINGLETON

public:
    explicit MeetingTextsSingleton(QObject* parent = nullptr);

    // "doc.text" for "file", "waveform" for "note" and "transcript".
    Q_INVOKABLE QString citationSymbol(const QString& kind) const;
    // A number is shown only when it is 1 or more.
    Q_INVOKABLE QString citationNumber(int number) const;
};
