#pragma once

#include <optional>

#include <QString>

#include "data/db/connection.h"

namespace kelvara::archive {

// The most pieces a lot or a wanted-list row takes in from an addition: what the quantity
// fields let the user type. Moving lots together may still make more.
inline constexpr int maxQuantity = 999999;

// An addition refused because a lot or a wanted-list row would then hold more than maxQuantity
// pieces; the operation wrote and recorded nothing. It names that lot or row as the write met it,
// so that the user can be told which one.
class QuantityLimitError : public db::DatabaseError
{
public:
    enum class Holder { lot, wantedRow };

    // `locationId` is the lot's place, none for a lot without one and for a wanted-list row.
    QuantityLimitError(Holder holder, const QString &partNum, int colorId, const std::optional<QString> &locationId,
                       qint64 total);

    Holder holder() const { return m_holder; }
    QString partNum() const { return m_partNum; }
    int colorId() const { return m_colorId; }
    std::optional<QString> locationId() const { return m_locationId; }
    // The pieces it would have held.
    qint64 total() const { return m_total; }

private:
    Holder m_holder;
    QString m_partNum;
    int m_colorId;
    std::optional<QString> m_locationId;
    qint64 m_total;
};

// `stored` plus `added` pieces for the lot of `partNum` in `colorId` at `locationId` (or the
// wanted-list row of that part and colour): the sum, or QuantityLimitError when it passes
// maxQuantity (a sum past the 64-bit limit reads as that limit).
qint64 limitedSum(QuantityLimitError::Holder holder, const QString &partNum, int colorId,
                  const std::optional<QString> &locationId, qint64 stored, qint64 added);

} // namespace kelvara::archive
