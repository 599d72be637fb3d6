#pragma once

#include <optional>

#include <QString>

#include "data/archive/archive_records.h"

namespace kelvara::archive {

// One row of a lot import. A row of 0 pieces or less is skipped.
struct LotImportRow
{
    QString partNum;
    int colorId = 0;
    QString condition = condition::newPart;
    std::optional<QString> locationId; // none: not placed
    QString notes;
    qint64 quantity = 0;

    bool operator==(const LotImportRow &) const = default;
};

// One line of a set's parts to add as stock. A line of 0 pieces or less is skipped.
struct StockBatchItem
{
    QString partNum;
    int colorId = 0;
    qint64 quantity = 0;

    bool operator==(const StockBatchItem &) const = default;
};

// A part in one colour (none: any colour), to look up where it already lies.
struct PartInColor
{
    QString partNum;
    std::optional<int> colorId;

    bool operator==(const PartInColor &) const = default;
};

// One entry to add to the wanted list. A row of 0 pieces or less is skipped.
struct WantedImportRow
{
    QString partNum;
    int colorId = 0;
    QString condition = condition::any;
    QString notes;
    qint64 quantity = 0;

    bool operator==(const WantedImportRow &) const = default;
};

// What arrived for one wanted entry: the pieces' condition ("N" or "U", never "X": a lot
// has a real condition) and how many; 0 or less means nothing arrived.
struct WantedReceipt
{
    QString condition = condition::newPart;
    qint64 quantity = 0;

    bool operator==(const WantedReceipt &) const = default;
};

} // namespace kelvara::archive
