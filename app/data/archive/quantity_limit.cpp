/*
 * Builds the refusal raised when an addition would push a lot or a wanted-list row past
 * maxQuantity. limitedSum adds the two counts and throws QuantityLimitError when the sum is too
 * large, and the error's message names the holder through holderText.
 */
#include "data/archive/quantity_limit.h"

#include "data/archive/archive_records.h"

namespace kelvara::archive {

namespace {

QString holderText(QuantityLimitError::Holder holder, const QString &partNum, int colorId,
                   const std::optional<QString> &locationId)
{
    // A wanted-list row carries no place, so only a lot's text names one, and a lot without a
    // place reads as "no place".
    if (holder == QuantityLimitError::Holder::wantedRow)
        return QStringLiteral("wanted item of %1 in colour %2").arg(partNum).arg(colorId);
    return QStringLiteral("lot of %1 in colour %2 at %3")
        .arg(partNum)
        .arg(colorId)
        .arg(locationId.value_or(QStringLiteral("no place")));
}

} // namespace

// The message is built from the same arguments the fields keep, so the text and the accessors
// always agree.
QuantityLimitError::QuantityLimitError(Holder holder, const QString &partNum, int colorId,
                                       const std::optional<QString> &locationId, qint64 total)
    : db::DatabaseError(QStringLiteral("Quantity too large: the %1 would hold %2 pieces, more than %3.")
                            .arg(holderText(holder, partNum, colorId, locationId))
                            .arg(total)
                            .arg(maxQuantity))
    , m_holder(holder)
    , m_partNum(partNum)
    , m_colorId(colorId)
    , m_locationId(locationId)
    , m_total(total)
{
}

qint64 limitedSum(QuantityLimitError::Holder holder, const QString &partNum, int colorId,
                  const std::optional<QString> &locationId, qint64 stored, qint64 added)
{
    const qint64 sum = addQuantities(stored, added);
    // Exactly maxQuantity still passes. For example, stored 999990 plus added 9 returns 999999,
    // while plus 10 gives 1000000 and throws.
    if (sum > maxQuantity)
        throw QuantityLimitError(holder, partNum, colorId, locationId, sum);
    return sum;
}

} // namespace kelvara::archive
