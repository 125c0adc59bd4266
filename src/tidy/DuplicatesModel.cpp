#include "DuplicatesModel.h"

DuplicatesModel::DuplicatesModel(IndexStore& store, QObject* parent) : QObject(parent), store_(store) {}

QString DuplicatesModel::modeName() const
{
    return mode_ == Mode::Identical ? QStringLiteral("identical") : QStringLiteral("similar");
}
