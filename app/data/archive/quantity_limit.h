#pragma once

#include <QString>

#include "data/db/connection.h"

namespace kelvara::archive {

// The most pieces a lot or a wanted-list row takes in from an addition: what the quantity
// fields let the user type. Moving lots together may still make more.
inline constexpr int maxQuantity = 999999;

// An addition refused because a lot or a wanted-list row would then hold more than maxQuantity
// pieces; the operation wrote and recorded nothing.
class QuantityLimitError : public db::DatabaseError
{
public:
    enum class Holder { lot, wantedRow };

    QuantityLimitError(Holder holder, const QString &partNum, qint64 total);

    Holder holder() const { return m_holder; }
    QString partNum() const { return m_partNum; }
    // The pieces it would have held.
    qint64 total() const { return m_total; }

private:
    Holder m_holder;
    QString m_partNum;
    qint64 m_total;
};

// `stored` plus `added` pieces for `partNum`: the sum, or QuantityLimitError when it passes
// maxQuantity (a sum past the 64-bit limit reads as that limit).
qint64 limitedSum(QuantityLimitError::Holder holder, const QString &partNum, qint64 stored, qint64 added);

} // namespace kelvara::archive
