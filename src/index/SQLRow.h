#pragma once

#include "SQLValue.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

// One result row, read by column name. Every accessor gives no value instead of failing.
class SQLRow {
public:
    // The statement's column names in order. Rows have a handful of columns,
    // and a scan that compares lengths first finds one faster than hashing
    // the name would: a search reads a column of thousands of rows.
    using Columns = QList<QString>;
    SQLRow(std::shared_ptr<const Columns> columns, QList<SQLValue> values)
        : columns_(std::move(columns)), values_(std::move(values))
    {}

    const SQLValue* value(const QString& column) const;
    const QList<SQLValue>& values() const { return values_; }
    const Columns& columns() const { return *columns_; }

    std::optional<QString> string(const QString& column) const;
    std::optional<int64_t> integer(const QString& column) const;
    std::optional<double> real(const QString& column) const;
    std::optional<QDateTime> date(const QString& column) const;

    // The same by the column's position, for a caller that reads many rows of
    // one statement: it finds each column's position once (-1 when absent).
    int indexOf(const QString& column) const;
    const SQLValue* valueAt(int index) const;
    std::optional<QString> stringAt(int index) const;
    std::optional<int64_t> integerAt(int index) const;
    std::optional<double> realAt(int index) const;
    std::optional<QDateTime> dateAt(int index) const;

private:
    std::shared_ptr<const Columns> columns_;
    QList<SQLValue> values_;
};
