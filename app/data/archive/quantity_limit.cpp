#include "data/archive/quantity_limit.h"

#include "data/archive/archive_records.h"

namespace kelvara::archive {

QuantityLimitError::QuantityLimitError(Holder holder, const QString &partNum, qint64 total)
    : db::DatabaseError(QStringLiteral("Quantity too large: the %1 of %2 would hold %3 pieces, more than %4.")
                            .arg(holder == Holder::lot ? QStringLiteral("lot") : QStringLiteral("wanted item"), partNum)
                            .arg(total)
                            .arg(maxQuantity))
    , m_holder(holder)
    , m_partNum(partNum)
    , m_total(total)
{
}

qint64 limitedSum(QuantityLimitError::Holder holder, const QString &partNum, qint64 stored, qint64 added)
{
    const qint64 sum = addQuantities(stored, added);
    if (sum > maxQuantity)
        throw QuantityLimitError(holder, partNum, sum);
    return sum;
}

} // namespace kelvara::archive
