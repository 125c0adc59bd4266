/*
 * Backs the Ask screen. `ask` trims a question, appends a turn and marks the model busy, then
 * either holds the question until the library is ready or queues an agent run on the serial chain.
 * The run's events are handed to `posts_`, whose callbacks pass them to `apply` for the turn with
 * the matching id. `stop` cancels the current task and closes the last turn with its draft, and
 * `newChat` also queues the conversation reset behind that task on the same chain.
 */
#include "AskModel.h"

#include "platform/SetIfChanged.h"
#include "platform/UserError.h"

#include <QPointer>

AskModel::AskModel(std::unique_ptr<AskAgent> agent, QObject* parent) : QObject(parent), agent_(std::move(agent))
{
    connect(&turns_, &AskTurnList::countChanged, this, &AskModel::turnsChanged);
}

AskModel::~AskModel()
{
    posts_.close();
    task_.cancel();
}

void AskModel::setInput(const QString& input)
{
    setIfChanged(this, input_, input, &AskModel::inputChanged);
}

void AskModel::setBusy(bool busy)
{
    setIfChanged(this, isBusy_, busy, &AskModel::isBusyChanged);
}

void AskModel::send()
{
    ask(input_);
}

void AskModel::send(const QString& text)
{
    ask(text);
}

void AskModel::ask(const QString& text)
{
    // White space and line breaks alike.
    const QString question = text.trimmed();
    // Ignored while busy, so at most one question is held or running at a time.
    if (question.isEmpty() || isBusy_)
        return;
    setInput(QString());
    AskTurn turn;
    turn.question = question;
    const QUuid turnID = turn.id;
    turns_.append(std::move(turn));
    setBusy(true);
    // Because busy blocks further questions, only one question can be held at a time.
    if (!libraryReady_) {
        held_.emplace(question, turnID);
        return;
    }
    run(question, turnID);
}

void AskModel::setLibraryReady(bool ready)
{
    libraryReady_ = ready;
    if (!ready || !held_)
        return;
    // Held is cleared before the run, so a second call marking the library ready doesn't run the
    // question again.
    const auto [question, turnID] = *std::exchange(held_, std::nullopt);
    run(question, turnID);
}

void AskModel::run(const QString& question, const QUuid& turnID)
{
    AskAgent* agent = agent_.get();
    task_ = chain_.append([this, posts = posts_, agent, question, turnID](const CancellationToken& token) {
        // A task cancelled before it starts doesn't run at all.
        if (token.isCancelled())
            return;
        const AskEventSink sink = [this, posts, turnID](const AskEvent& event) {
            posts.post([this, event, turnID] { apply(event, turnID); });
        };
        try {
            agent->run(question, sink, token);
        } catch (const TaskCancelled&) {
            // Stopped: the turn keeps what it had drafted.
        } catch (...) {
            // Whatever escapes the agent ends the turn it was answering, said on it.
            sink(AskEvent::failed(failureText(std::current_exception())));
        }
        posts.post([this, turnID] {
            // Busy is cleared only if this task's turn is still the last one, so an older task
            // finishing after stop and a new question can't clear the new question's busy state.
            if (!turns().isEmpty() && turns().last().id == turnID)
                setBusy(false);
        });
    });
}

void AskModel::apply(const AskEvent& event, const QUuid& turnID)
{
    const int row = turns_.rowOf(turnID);
    // Events for a turn that no longer exists, such as one cleared by newChat, are dropped.
    if (row < 0)
        return;
    turns_.update(row, [&event](AskTurn& turn) {
        switch (event.kind) {
        case AskEvent::Kind::Draft:
            turn.draft += event.text;
            break;
        case AskEvent::Kind::Step:
            turn.steps.append(event.text);
            // A step clears the draft, so text drafted before a tool call is replaced by the text
            // of the next reply.
            turn.draft.clear();
            break;
        case AskEvent::Kind::Citation:
            turn.citations.insert(event.number, event.citation);
            break;
        case AskEvent::Kind::Failed:
            // A failure keeps the draft, untrimmed, as the answer next to the error.
            turn.answer = turn.draft;
            turn.error = event.text;
            turn.done = true;
            break;
        case AskEvent::Kind::Done:
            turn.answer = turn.draft.trimmed();
            turn.draft.clear();
            turn.done = true;
            break;
        }
    });
}

void AskModel::stop()
{
    held_.reset();
    task_.cancel();
    setBusy(false);
    if (!turns_.turns().isEmpty() && !turns_.turns().last().done) {
        turns_.update(int(turns_.count()) - 1, [](AskTurn& turn) {
            turn.answer = turn.draft;
            turn.done = true;
        });
    }
}

void AskModel::newChat()
{
    stop();
    turns_.clear();
    AskAgent* agent = agent_.get();
    // The reset is queued on the chain, so it runs only after the cancelled task has ended.
    task_ = chain_.append([agent](const CancellationToken&) { agent->resetConversation(); });
}
