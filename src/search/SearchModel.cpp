#include "SearchModel.h"

SearchModel::SearchModel(SearchEngine& engine, ClaudeClient& claude, AppSettings& settings, QObject* parent)
    : QObject(parent), engine_(engine), claude_(claude), settings_(settings)
{
}

QString SearchModel::phaseName() const { return QStringLiteral("idle"); }
