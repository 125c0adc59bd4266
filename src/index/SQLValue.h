/*
 * Holds one SQL value as a variant of integer, real, text, blob or null, with null as the default.
 * Only integers convert implicitly: an int widens to int64_t. Reals, text and blobs go through the
 * named builders, which reach the private Storage constructor. Callers test the case with the
 * is…() methods or read storage() with std::get_if.
 */
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>

// A value bound to or read from SQL.
class SQLValue {
public:
    struct Null {
        // The defaulted comparison lets operator== compare Null payloads through the same visit as
        // the other cases.
        bool operator==(const Null&) const = default;
    };
    using Storage = std::variant<int64_t, double, QString, QByteArray, Null>;

    SQLValue() : storage_(Null{}) {}
    SQLValue(int64_t value) : storage_(value) {}
    SQLValue(int value) : storage_(int64_t(value)) {}
    static SQLValue null() { return SQLValue(); }
    static SQLValue integer(int64_t value) { return SQLValue(value); }
    static SQLValue real(double value) { return SQLValue(Storage(value)); }
    static SQLValue text(const QString& value) { return SQLValue(Storage(value)); }
    static SQLValue blob(const QByteArray& value) { return SQLValue(Storage(value)); }
    // Seconds since 1970 as a double, or null.
    static SQLValue date(const std::optional<QDateTime>& value);
    static SQLValue optionalText(const std::optional<QString>& value);
    static SQLValue optionalInteger(const std::optional<int64_t>& value);
    static SQLValue optionalReal(const std::optional<double>& value);

    bool isNull() const { return std::holds_alternative<Null>(storage_); }
    bool isInteger() const { return std::holds_alternative<int64_t>(storage_); }
    bool isReal() const { return std::holds_alternative<double>(storage_); }
    bool isText() const { return std::holds_alternative<QString>(storage_); }
    bool isBlob() const { return std::holds_alternative<QByteArray>(storage_); }
    const Storage& storage() const { return storage_; }

    // Same case and equal payloads; a NaN equals nothing.
    bool operator==(const SQLValue& other) const;

private:
    // Being private and explicit, this keeps a Storage from converting into a value outside the
    // builders.
    explicit SQLValue(Storage storage) : storage_(std::move(storage)) {}
    Storage storage_;
};

size_t qHash(const SQLValue& value, size_t seed = 0);
