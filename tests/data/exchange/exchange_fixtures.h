/*
 * Helpers shared by the exchange tests. fixtureBytes loads a fixture from the source tree, lot
 * builds an ExchangeLot with empty defaults for the trailing fields, and formatErrorOf turns an
 * ExchangeFormatError thrown by a reader into its message.
 */
#pragma once

#include <optional>

#include <QFile>
#include <QTest>

#include "data/exchange/exchange_formats.h"
#include "support/test_support.h"

namespace kelvara::exchange::fixtures {

inline QByteArray fixtureBytes(const QString &name)
{
    QFile file(test::sourcePath(QStringLiteral("tests/data/exchange/") + name));
    // A fixture that cannot be opened aborts the whole test binary through qFatal, so a missing
    // file never looks like an empty one.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

inline ExchangeLot lot(const QString &partNum, int colorId, qint64 quantity,
    const std::optional<QString> &condition = std::nullopt, const QString &remarks = {}, const QString &notes = {},
    const QString &name = {})
{
    return ExchangeLot{partNum, colorId, quantity, condition, remarks, notes, name};
}

// The message of the format error that reading fails with; none when it succeeds.
template<class Read>
std::optional<QString> formatErrorOf(Read read)
{
    try {
        // Only ExchangeFormatError is caught: any other exception leaves this function and fails
        // the calling test.
        read();
    } catch (const ExchangeFormatError &e) {
        return e.message();
    }
    return std::nullopt;
}

} // namespace kelvara::exchange::fixtures
