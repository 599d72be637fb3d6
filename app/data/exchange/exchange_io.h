#pragma once

#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include "data/db/utf8_text.h"
#include "data/exchange/exchange_formats.h"

// The readers and writers behind readExchange and writeExchange, and what they share.
namespace kelvara::exchange::io {

using db::utf8Text;

// Optional sign and decimal digits, nothing else; none for anything else and for a number
// that does not fit in 64 bits.
std::optional<qint64> parseInteger(QStringView text);

// Whether a part number keeps something once the characters XML 1.0 cannot hold are dropped
// and blanks trimmed, as an XML writer and a reader would. One that keeps nothing cannot be
// written to a file that reads back: readers skip such an item, writers leave its lot out.
bool isExchangeablePartNumber(QStringView partNum);

// Adds a read lot's pieces to the running total of a file; fails the file when the total
// would not fit, so that no later sum over its lots can overflow.
void countPieces(qint64 &total, qint64 quantity);

ExchangeReadResult readBrickLinkXml(QByteArray utf8);
ExchangeReadResult readBrickStore(QByteArray utf8);
ExchangeReadResult readRebrickableCsv(QString text);

ExchangeWriteResult writeBrickStore(const QList<ExchangeLot> &lots);
ExchangeWriteResult writeBrickLinkXml(const QList<ExchangeLot> &lots);
ExchangeWriteResult writeBrickLinkWanted(const QList<ExchangeLot> &lots);
ExchangeWriteResult writeRebrickableCsv(const QList<ExchangeLot> &lots);

} // namespace kelvara::exchange::io
