#include "UserError.h"

#include <utility>

UserError::UserError(QString description) { setDescription(std::move(description)); }

UserError::~UserError() = default;

QString UserError::errorDescription() const { return description_; }

const char* UserError::what() const noexcept { return utf8_.c_str(); }

void UserError::setDescription(QString description)
{
    description_ = std::move(description);
    utf8_ = description_.toStdString();
}
