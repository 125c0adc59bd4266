#include "AskModel.h"

AskModel::AskModel(std::unique_ptr<AskAgent> agent, QObject* parent) : QObject(parent), agent_(std::move(agent)) {}

AskModel::~AskModel() = default;

void AskModel::setInput(const QString& input)
{
    if (input == input_)
        return;
    input_ = input;
    emit inputChanged();
}
