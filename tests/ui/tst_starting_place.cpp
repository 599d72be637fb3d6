/*
 * Checks which place a location chooser starts on. sharedPlace is tested as a pure function over
 * lists of optional places. Each dialog row then stocks lots in places "A" and "B" through the
 * fixture, opens a move, receive or part-out dialog, and reads that dialog's chooser and confirm
 * button. A row with a start expects that place chosen and the button on. A row without one
 * expects no choice, the button off and a helper text until "No location" is picked.
 */
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "ui/lots/lot_bulk_actions.h"
#include "ui/lots/lots_fixture.h"
#include "ui/sets/part_out_dialog.h"
#include "ui/shared/location_dropdown.h"
#include "ui/wanted/wanted_dialogs.h"

using namespace kelvara;
using namespace kelvara::ui;

namespace {

using Places = QList<std::optional<QString>>;

// "part color" of a line.
QPair<QString, int> partAndColor(const QString &line)
{
    // Missing words give an empty string and colour 0, so "3001" alone gives {"3001", 0}.
    const QStringList words = line.split(u' ');
    return {words.value(0), words.value(1).toInt()};
}

} // namespace

// Where the dialogs that put pieces into a place start: on the place the lots share, or where
// the parts already lie; else on nothing, their button off until the user chooses.
class TestStartingPlace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // English, because the helper text is compared word for word.
    void initTestCase() { QLocale::setDefault(QLocale::English); }

    void sharedPlace_data()
    {
        QTest::addColumn<Places>("places");
        QTest::addColumn<std::optional<QString>>("shared");

        QTest::newRow("none") << Places{} << std::optional<QString>();
        QTest::newRow("one place") << Places{"a"} << std::optional<QString>("a");
        QTest::newRow("the same place") << Places{"a", "a", "a"} << std::optional<QString>("a");
        // One differing place is enough to give none, even when most entries agree.
        QTest::newRow("two places") << Places{"a", "b", "a"} << std::optional<QString>();
        // A lot with no place breaks the sharing the same way a second place does.
        QTest::newRow("a place and none") << Places{"a", std::nullopt} << std::optional<QString>();
        // Lots that all lack a place give none, not a shared "no location".
        QTest::newRow("only none") << Places{std::nullopt, std::nullopt} << std::optional<QString>();
    }

    void sharedPlace()
    {
        QFETCH(Places, places);
        QFETCH(std::optional<QString>, shared);
        QCOMPARE(LocationDropdown::sharedPlace(places), shared);
    }

    void dialogs_data()
    {
        QTest::addColumn<QString>("dialog");
        // The lots stored first, "part color place" ("-" for none).
        QTest::addColumn<QStringList>("stored");
        // The lots to move (by their position in `stored`), or the parts to receive or to add
        // ("part color").
        QTest::addColumn<QStringList>("subjects");
        // The place the dialog starts on; empty: nothing chosen.
        QTest::addColumn<QString>("start");

        const QStringList twoInA{"3001 4 A", "3003 1 A"};
        QTest::newRow("move: lots in one place") << "move" << twoInA << QStringList{"0", "1"} << "A";
        QTest::newRow("move: lots in two places")
            << "move" << QStringList{"3001 4 A", "3003 1 B"} << QStringList{"0", "1"} << "";
        QTest::newRow("move: a lot without a place")
            << "move" << QStringList{"3001 4 A", "3003 1 -"} << QStringList{"0", "1"} << "";
        QTest::newRow("receive: where the part lies") << "receive" << twoInA << QStringList{"3001 4"} << "A";
        QTest::newRow("receive: parts lying in two places")
            << "receive" << QStringList{"3001 4 A", "3003 1 B"} << QStringList{"3001 4", "3003 1"} << "";
        QTest::newRow("receive: a part stored nowhere")
            << "receive" << twoInA << QStringList{"3001 4", "3020 2"} << "";
        QTest::newRow("part-out: every part in one place")
            << "part-out" << twoInA << QStringList{"3001 4", "3003 1"} << "A";
        QTest::newRow("part-out: a part stored nowhere")
            << "part-out" << twoInA << QStringList{"3001 4", "3020 2"} << "";
    }

    void dialogs()
    {
        QFETCH(QString, dialog);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, subjects);
        QFETCH(QString, start);

        test::LotsFixture f;
        // Maps the letters used in the rows to the ids the fixture creates for the places named A
        // and B.
        const QMap<QString, QString> places{{"A", f.place("A")}, {"B", f.place("B")}};
        QStringList lotIds;
        for (const QString &line : std::as_const(stored)) {
            // The section from field 2 to the end is the place letter, so "3003 1 B" gives "B".
            const QString where = line.section(u' ', 2);
            // lotIds keeps the stored order, so the move rows can name lots by index.
            lotIds << f.stock(line.section(u' ', 0, 0), line.section(u' ', 1, 1).toInt(), 3,
                              where == "-" ? std::nullopt : std::optional(places.value(where)));
        }
        auto *context = new QWidget;
        f.show(context);
        // The fixture must have caught up before the location tree is read, so that the tree
        // includes both new places.
        QVERIFY(f.caughtUp());
        const archive::LocationTree tree = *f.providers->locationTreeProvider().value();

        LocationDropdown *chooser = nullptr;
        QPushButton *button = nullptr;
        if (dialog == "move") {
            QSet<QString> ids;
            // "0" and "1" become the ids of the first and second stored lots.
            for (const QString &index : std::as_const(subjects))
                ids.insert(lotIds.at(index.toInt()));
            lots::moveSelectedLots(context, *f.providers, ids);
            QTRY_VERIFY(qobject_cast<lots::MoveLotsDialog *>(f.dialog()));
            auto *move = qobject_cast<lots::MoveLotsDialog *>(f.dialog());
            chooser = move->chooser();
            button = move->moveButton();
        } else if (dialog == "receive") {
            QList<WantedRow> rows;
            for (const QString &subject : std::as_const(subjects)) {
                WantedRow row;
                // The subject text itself serves as the row id, and the part and colour come from
                // its two words.
                row.item.id = subject;
                std::tie(row.item.partNum, row.item.colorId) = partAndColor(subject);
                row.item.quantity = 2;
                row.item.condition = archive::condition::newPart;
                rows << row;
            }
            wanted::showReceiveDialog(context, *f.providers, rows, tree);
            QTRY_VERIFY(qobject_cast<wanted::ReceiveDialog *>(f.dialog()));
            auto *receive = qobject_cast<wanted::ReceiveDialog *>(f.dialog());
            chooser = receive->locationField();
            button = receive->addButton();
        } else {
            catalog::SetInfo info;
            info.set.setNum = QStringLiteral("1234-1");
            info.set.name = QStringLiteral("Space Cruiser");
            QList<catalog::SetPart> parts;
            for (const QString &subject : std::as_const(subjects)) {
                catalog::SetPart part;
                std::tie(part.partNum, part.colorId) = partAndColor(subject);
                part.quantity = 2;
                parts << part;
            }
            sets::showPartOut(context, *f.providers, info, parts, 1, tree);
            QTRY_VERIFY(qobject_cast<sets::PartOutDialog *>(f.dialog()));
            auto *partOut = qobject_cast<sets::PartOutDialog *>(f.dialog());
            chooser = partOut->locationDropdown();
            button = partOut->addPartsButton();
        }

        if (!start.isEmpty()) {
            // Where the parts lie is read after the dialog opened.
            QTRY_VERIFY(chooser->hasChoice());
            // The letter is turned into the place id, so "A" is compared against the id made for
            // A.
            QCOMPARE(chooser->value(), std::optional(places.value(start)));
            QVERIFY(button->isEnabled());
            QVERIFY(chooser->helperText().isEmpty());
            return;
        }
        // Waits 100 ms so that a late lookup would have had time to pick a place before the test
        // asserts that none was picked.
        test::settle(100);
        QVERIFY(!chooser->hasChoice());
        QVERIFY(!button->isEnabled());
        QCOMPARE(chooser->helperText(), QStringLiteral("Choose a location, or \"No location\""));
        // Choosing "No location" is a choice.
        QComboBox *combo = chooser->comboBox();
        combo->setCurrentIndex(0);
        Q_EMIT combo->activated(0);
        QVERIFY(chooser->hasChoice());
        QCOMPARE(chooser->value(), std::nullopt);
        QVERIFY(button->isEnabled());
        QVERIFY(chooser->helperText().isEmpty());
    }
};

QTEST_MAIN(TestStartingPlace)
#include "tst_starting_place.moc"
