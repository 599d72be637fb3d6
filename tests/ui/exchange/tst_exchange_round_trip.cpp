#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "data/exchange/color_table.h"
#include "exchange_screen.h"
#include "ui/exchange/exchange_actions.h"
#include "ui/exchange/export_dialogs.h"
#include "ui/exchange/import_dialog.h"
#include "ui/file_dialog_driver.h"
#include "ui/shared/alert_dialog.h"

using namespace kelvara;
using namespace kelvara::ui;
using namespace kelvara::ui::exchange;

namespace {

// The lots of a collection in every colour a BrickLink or BrickStore file can carry: 3001 in each
// colour of the table, 3023 in each colour written through the id Rebrickable gives it, so that
// a lot that reads back in another colour keeps a lot of its own.
QList<archive::LotImportRow> everyWritableColour()
{
    QList<archive::LotImportRow> rows;
    for (const auto &[bricklink, rebrickable] : kelvara::exchange::bricklinkToRebrickableColor())
        rows.append({.partNum = QStringLiteral("3001"), .colorId = rebrickable, .condition = QStringLiteral("N"),
                     .locationId = std::nullopt, .notes = {}, .quantity = bricklink % 9 + 1});
    for (const auto &[rebrickable, bricklink] : kelvara::exchange::rebrickableToBricklinkWriteOnly())
        rows.append({.partNum = QStringLiteral("3023"), .colorId = rebrickable, .condition = QStringLiteral("U"),
                     .locationId = std::nullopt, .notes = {}, .quantity = bricklink % 5 + 20});
    return rows;
}

// The colours BrickLink files hold under one id with a colour of the table, and that colour.
const QList<std::pair<int, int>> kSharedIds = {{1103, 148}, {112, 1001}, {1051, 313}, {1076, 1062}};

} // namespace

// What the program writes it reads back: a collection in every colour the files carry, exported
// through the dialogs and imported into an empty archive, comes back lot for lot; a lot that
// comes back in another colour was named by the export's question.
class TestExchangeRoundTrip : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyLotComesBack_data();
    void everyLotComesBack();
};

void TestExchangeRoundTrip::everyLotComesBack_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("BrickStore") << 0 << "collection.bsx";
    QTest::newRow("BrickLink XML") << 1 << "collection.xml";
}

void TestExchangeRoundTrip::everyLotComesBack()
{
    QFETCH(int, choice);
    QFETCH(QString, fileName);
    test::ExchangeScreen f;
    const QList<archive::LotImportRow> rows = everyWritableColour();
    test::await(f.repo().importLots(rows));
    QVERIFY(f.show());
    QTRY_COMPARE(f.providers->inventoryRowsProvider().valueOr({}).size(), rows.size());
    const QStringList before = f.lots();
    QCOMPARE(before.size(), rows.size());

    exportLots(f.page, *f.providers, std::nullopt);
    QTRY_VERIFY(qobject_cast<ExportFormatDialog *>(f.topDialog()));
    auto *formats = qobject_cast<ExportFormatDialog *>(f.topDialog());
    QTest::mouseClick(formats->choices()->buttons().at(choice), Qt::LeftButton);
    QTest::mouseClick(formats->exportButton(), Qt::LeftButton);

    // Nothing is left out, but four colours come back as another: the question names each.
    QVERIFY(QTest::qWaitFor([&f] {
        return qobject_cast<AlertDialog *>(f.topDialog()) && !qobject_cast<ExportFormatDialog *>(f.topDialog());
    }));
    auto *question = qobject_cast<AlertDialog *>(f.topDialog());
    QCOMPARE(question->titleLabel()->text(), QStringLiteral("Export with other colors?"));
    QStringList lines = question->messageLabel()->text().split(QLatin1Char('\n'));
    QCOMPARE(lines.takeLast(),
             QStringLiteral("BrickLink files hold one number for both colors: read back, they come in BrickLink's."));
    QStringList named;
    for (const auto &[own, readBack] : kSharedIds)
        named.append(QStringLiteral("1 lot of Color %1 is written as BrickLink's Color %2.").arg(own).arg(readBack));
    lines.sort();
    named.sort();
    QCOMPARE(lines, named);
    QCOMPARE(question->buttons().constLast()->text(), QStringLiteral("Export"));
    QTest::mouseClick(question->buttons().constLast(), Qt::LeftButton);

    QTRY_VERIFY(test::saveFileDialog());
    test::typeAndAccept(test::saveFileDialog(), f.dir.path(), fileName);
    const QString path = f.dir.filePath(fileName);
    QTRY_COMPARE(f.message(), QStringLiteral("Exported %1 lots to %2.").arg(rows.size()).arg(path));

    // Into an empty archive.
    QStringList ids;
    for (const archive::Lot &lot : f.providers->lotsProvider().valueOr({}))
        ids.append(lot.id);
    test::await(f.repo().deleteLots(ids));
    QTRY_COMPARE(f.lots(), QStringList());
    QFuture<void> done = importChosenFile(f.page, *f.providers, path);
    QTRY_VERIFY(f.importDialog());
    ImportDialog *dialog = f.importDialog();
    QCOMPARE(dialog->noticeTexts(), QStringList());
    QTest::mouseClick(dialog->importButton(), Qt::LeftButton);
    QTRY_VERIFY(done.isFinished());

    QStringList expected = before;
    for (QString &lot : expected)
        for (const auto &[own, readBack] : kSharedIds)
            lot.replace(QStringLiteral("3023/%1 ").arg(own), QStringLiteral("3023/%1 ").arg(readBack));
    expected.sort();
    QTRY_COMPARE(f.lots(), expected);
}

QTEST_MAIN(TestExchangeRoundTrip)
#include "tst_exchange_round_trip.moc"
