// Reading and writing 20,000 lots in every exchange format. Prints the slowest format of
// each: reading is timed from the file's bytes (UTF-8 check included), writing up to the text.
#include <algorithm>

#include "bench_support.h"
#include "data/exchange/color_table.h"
#include "data/exchange/exchange_formats.h"

using namespace kelvara;
using namespace kelvara::exchange;

namespace {

const int lotCount = bench::sized(20000, 2000);
const int runs = bench::sized(15, 1);

// Lots as an export of a real archive gives them: a place path on most, notes and a
// catalogue name on some, colours spread over the whole table. The same on every run.
QList<ExchangeLot> makeLots()
{
    const auto colors = bricklinkToRebrickableColor();
    QList<ExchangeLot> lots;
    lots.reserve(lotCount);
    for (int i = 0; i < lotCount; ++i) {
        ExchangeLot lot;
        lot.partNum = QString::number(3000 + (i * 7919) % 4000)
            + (i % 11 == 0 ? QStringLiteral("pr0%1").arg(i % 97) : QString());
        lot.colorId = colors[size_t(i * 31) % colors.size()].second;
        lot.quantity = 1 + (i * 13) % 250;
        if (i % 3 != 0)
            lot.condition = i % 3 == 1 ? QStringLiteral("N") : QStringLiteral("U");
        if (i % 10 != 0)
            lot.remarks
                = QStringLiteral("Workshop › Cabinet %1 › Drawer %2 › Box %3").arg(i % 40).arg(i % 25).arg(i % 6);
        if (i % 4 == 0)
            lot.notes = QStringLiteral("sorted & checked <%1>").arg(i);
        lot.name = QStringLiteral("Brick 2 x %1 with \"studs\"").arg(1 + i % 8);
        lots.append(std::move(lot));
    }
    return lots;
}

} // namespace

int main()
{
    const QList<ExchangeLot> lots = makeLots();
    double slowestRead = 0;
    double slowestWrite = 0;
    for (ExchangeFormat format : exchangeFormats) {
        ExchangeWriteResult written;
        slowestWrite = std::max(slowestWrite, bench::medianMs(runs, [&] { written = writeExchange(format, lots); }));
        const QByteArray bytes = written.text.toUtf8();
        qsizetype read = 0;
        slowestRead
            = std::max(slowestRead, bench::medianMs(runs, [&] { read = readExchangeFile(format, bytes).lots.size(); }));
        if (read == 0)
            qFatal("nothing read back");
    }
    ExchangeWriteResult wanted;
    slowestWrite = std::max(slowestWrite, bench::medianMs(runs, [&] { wanted = writeBrickLinkWantedList(lots); }));
    const QByteArray wantedBytes = wanted.text.toUtf8();
    slowestRead = std::max(
        slowestRead, bench::medianMs(runs, [&] { readExchangeFile(ExchangeFormat::brickLinkXml, wantedBytes); }));

    bench::report("exchange_read_ms", slowestRead, "ms");
    bench::report("exchange_write_ms", slowestWrite, "ms");
    return 0;
}
