/*
 * Builders that map an absent or invalid input onto the null case, with an equality and a hash
 * that agree with each other, so values can serve as hash keys.
 */
#include "SQLValue.h"

#include <QHashFunctions>

SQLValue SQLValue::date(const std::optional<QDateTime>& value)
{
    // A date is stored as seconds with a millisecond fraction: 1500 ms becomes 1.5. This is the
    // form dateOf() in SQLRow reads back.
    if (!value || !value->isValid())
        return null();
    return real(double(value->toMSecsSinceEpoch()) / 1000.0);
}

SQLValue SQLValue::optionalText(const std::optional<QString>& value)
{
    return value ? text(*value) : null();
}

SQLValue SQLValue::optionalInteger(const std::optional<int64_t>& value)
{
    return value ? integer(*value) : null();
}

SQLValue SQLValue::optionalReal(const std::optional<double>& value)
{
    return value ? real(*value) : null();
}

bool SQLValue::operator==(const SQLValue& other) const
{
    // Comparing the cases first keeps the std::get below from throwing. It also makes integer 1
    // and real 1.0 unequal.
    if (storage_.index() != other.storage_.index())
        return false;
    return std::visit(
        [&](const auto& mine) {
            using T = std::decay_t<decltype(mine)>;
            return mine == std::get<T>(other.storage_);
        },
        storage_);
}

size_t qHash(const SQLValue& value, size_t seed)
{
    const size_t tag = value.storage().index();
    return std::visit(
        [&](const auto& payload) -> size_t {
            using T = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<T, SQLValue::Null>)
                return qHashMulti(seed, tag);
            else if constexpr (std::is_same_v<T, double>)
                return qHashMulti(seed, tag, payload == 0.0 ? 0.0 : payload); // -0.0 hashes like 0.0
            else
                return qHashMulti(seed, tag, payload);
        },
        value.storage());
}
