#pragma once

#include "retrieval/Citation.h"

#include <QMetaType>
#include <QString>

#include <functional>

// One thing that happened while a question of the Ask chat was answered.
struct AskEvent {
    enum class Kind {
        Draft,    // `text`: a piece of answer text, in arrival order
        Step,     // `text`: the progress note of one reply's tool calls
        Citation, // `number` and `citation`: a source newly numbered
        Failed,   // `text`: why the question ended without an answer
        Done,     // the question ended with an answer
    };

    Kind kind = Kind::Done;
    QString text;
    int number = 0;
    ::Citation citation;

    static AskEvent draft(QString text) { return {Kind::Draft, std::move(text), 0, {}}; }
    static AskEvent step(QString note) { return {Kind::Step, std::move(note), 0, {}}; }
    static AskEvent cited(int number, ::Citation citation) { return {Kind::Citation, {}, number, std::move(citation)}; }
    static AskEvent failed(QString text) { return {Kind::Failed, std::move(text), 0, {}}; }
    static AskEvent done() { return {Kind::Done, {}, 0, {}}; }

    bool operator==(const AskEvent& other) const = default;
};

// Where a run hands its events; called on the run's thread, in order.
using AskEventSink = std::function<void(const AskEvent&)>;

Q_DECLARE_METATYPE(AskEvent)
