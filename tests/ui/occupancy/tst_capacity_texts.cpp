/*
 * Checks the texts the occupancy code builds for the overfill question and the calibration
 * proposal, without any window. Each test builds an OccupancyModel from lots, a fixed tree of
 * places and a piece-volume function. It passes the results of overfilledBy or
 * calibrationProposal, with a localization, to overfillTexts or calibrationTexts and compares the
 * strings. Each piece of 3001 counts 100 mm³ and each measured drawer 1,000 mm³, so each fill is
 * the used volume over 600 usable mm³ at factor 0.6.
 */
#include <QtTest>

#include "data/archive/place_fixtures.h"
#include "l10n/localizations_delegate.h"
#include "ui/occupancy/calibration_proposal.h"
#include "ui/occupancy/overfill_texts.h"

using namespace kelvara;
using namespace kelvara::archive;
using namespace kelvara::archive::fixtures;
using namespace kelvara::ui::occupancy;

namespace {

// 100 mm³ a piece; every other part has no known size.
std::optional<double> pieceVolume(const QString &partNum)
{
    // Any other part, such as the "x" lots below, gets no size and adds nothing to the used
    // volume.
    return partNum == QLatin1String("3001") ? std::optional(100.0) : std::nullopt;
}

// A room of seven drawers of 1 cm³ each, and one drawer without measurements.
QList<Location> places()
{
    // Index 0 is the room and indices 1 to 7 hold d1 to d7, which is why calibration can replace
    // list[2] to enlarge Drawer 2; "bare" comes last, with no inside volume.
    QList<Location> list{place("room", std::nullopt, LocationKind::warehouse)};
    list.first().name = QStringLiteral("Room");
    for (int i = 1; i <= 7; ++i) {
        // 10 × 10 × 10 gives each drawer 1,000 mm³, 600 of it usable at factor 0.6.
        Location drawer = measured(place(QStringLiteral("d%1").arg(i), "room"), 10, 10, 10);
        drawer.name = QStringLiteral("Drawer %1").arg(i);
        list.append(drawer);
    }
    list.append(place("bare", "room"));
    return list;
}

OccupancyModel modelWith(const QList<Lot> &lots)
{
    // Every model here uses the default factor 0.6, which is the oldFactor that calibration
    // expects.
    return OccupancyModel(lots, LocationTree(places()), pieceVolume, 0.6);
}

std::shared_ptr<const l10n::AppLocalizations> texts(const QString &language)
{
    return l10n::lookupAppLocalizations(l10n::AppLocale::fromString(language));
}

std::shared_ptr<const l10n::AppLocalizations> english()
{
    return texts(QStringLiteral("en"));
}

} // namespace

class TestCapacityTexts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void overfillLines_data();
    void overfillLines();
    void reportWithoutEstimateBefore();
    void fillShownTheSame_data();
    void fillShownTheSame();
    void calibration_data();
    void calibration();
    void noCalibrationWithoutMeasuredPieces_data();
    void noCalibrationWithoutMeasuredPieces();
};

void TestCapacityTexts::overfillLines_data()
{
    // At most five lines are listed, and each report past the fifth is counted in "more". Drawer i
    // ends at (6 + i) × 100 mm³ of 600, so with five reports Drawer 5 leads at 1,100 / 600 = 183
    // %, and with seven Drawer 7 leads at 1,300 / 600 = 217 %.
    QTest::addColumn<int>("reports");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("more");
    QTest::addColumn<QString>("firstLine");

    const QString many = QStringLiteral("By the estimate, these containers would go over capacity:");
    // Drawer 1 alone: its 3 pieces (300 mm³, 50 %) plus 7 more make 1,000 of 600 mm³, which is 167
    // %.
    QTest::newRow("one") << 1 << "By the estimate, this container would go over capacity:" << 1 << ""
                         << "Room › Drawer 1: 50% → 167%";
    QTest::newRow("five") << 5 << many << 5 << "" << "Room › Drawer 5: 0% → 183%";
    QTest::newRow("six") << 6 << many << 5 << "… and 1 more" << "Room › Drawer 6: 0% → 200%";
    QTest::newRow("seven") << 7 << many << 5 << "… and 2 more" << "Room › Drawer 7: 0% → 217%";
}

void TestCapacityTexts::overfillLines()
{
    QFETCH(int, reports);
    QFETCH(QString, message);
    QFETCH(int, lines);
    QFETCH(QString, more);
    QFETCH(QString, firstLine);

    // Drawer 1 already holds 3 pieces (50 %); drawer i gets 6 + i more, so the last is fullest.
    const OccupancyModel model = modelWith({lot("l", "3001", 1, 3, QStringLiteral("d1"))});
    QList<StockChange> changes;
    for (int i = 1; i <= reports; ++i)
        changes.append({6 + i, QStringLiteral("d%1").arg(i), QStringLiteral("3001")});
    const QList<OverfillReport> found = model.overfilledBy(changes);
    // Every drawer in the changes goes over capacity, so each change gives one report.
    QCOMPARE(found.size(), reports);

    const OverfillTexts texts = overfillTexts(*english(), model.tree(), found);
    QCOMPARE(texts.title, QStringLiteral("Out of space"));
    QCOMPARE(texts.message, message);
    QCOMPARE(texts.lines.size(), lines);
    // Fullest first.
    QCOMPARE(texts.lines.first(), firstLine);
    QCOMPARE(texts.more, more);
    QCOMPARE(texts.help,
             QStringLiteral("The estimate compares the size of the pieces with the inside volume and the fill factor (Settings)."));
    QCOMPARE(texts.cancel, QStringLiteral("Cancel"));
    QCOMPARE(texts.proceed, QStringLiteral("Continue anyway"));
}

void TestCapacityTexts::reportWithoutEstimateBefore()
{
    const OccupancyModel model = modelWith({});
    const Location bare = *model.tree()[QStringLiteral("bare")];
    // The five Occupancy fields are volume, factor, used, pieces and unmeasured. 900 of 1,000 ×
    // 0.6 = 600 mm³ is 150 %, and with no earlier estimate the "before" figure shows as a dash.
    const OverfillReport report{{1000, 0.6, 900, 9, 0}, std::nullopt, bare};
    const OverfillTexts texts = overfillTexts(*english(), model.tree(), {report});
    QCOMPARE(texts.lines, QStringList{QStringLiteral("Room \u203A bare: — → 150%")});
}

void TestCapacityTexts::fillShownTheSame_data()
{
    // Before the change, 22,818 / 600 = 38.03, shown as 3,803 %. After, 22,819 mm³ gives 38.0317,
    // still 3,803 %, so the line names 230 − 228 = 2 pieces. 22,900 mm³ gives 38.1667, shown as
    // 3,817 %, so both figures appear. The Spanish row names 1,230 − 228 = 1002 pieces, ungrouped.
    QTest::addColumn<QString>("language");
    QTest::addColumn<double>("usedAfter");
    QTest::addColumn<qint64>("piecesAfter");
    QTest::addColumn<QString>("line");

    // Drawer 1 (600 mm³ usable) holds 22,818 mm³ in 228 pieces: 3,803 %.
    QTest::newRow("en, two pieces") << "en" << 22819.0 << qint64(230)
                                    << "Room › Drawer 1: stays at 3,803% with 2 more pieces";
    QTest::newRow("en, one piece") << "en" << 22819.0 << qint64(229)
                                   << "Room › Drawer 1: stays at 3,803% with 1 more piece";
    QTest::newRow("en, fill shown changing") << "en" << 22900.0 << qint64(229) << "Room › Drawer 1: 3,803% → 3,817%";
    // Larger pieces in for more smaller ones out: no pieces to name.
    QTest::newRow("en, fewer pieces") << "en" << 22819.0 << qint64(220) << "Room › Drawer 1: stays at 3,803%";
    QTest::newRow("de") << "de" << 22819.0 << qint64(230) << "Room › Drawer 1: bleibt bei 3.803\u00A0%, mit 2 Teilen mehr";
    QTest::newRow("de, one") << "de" << 22819.0 << qint64(229) << "Room › Drawer 1: bleibt bei 3.803\u00A0%, mit 1 Teil mehr";
    QTest::newRow("es") << "es" << 22819.0 << qint64(1230)
                        << "Room › Drawer 1: sigue en el 3803\u00A0% con 1002 piezas más";
    QTest::newRow("fr") << "fr" << 22819.0 << qint64(229)
                        << "Room › Drawer 1 : reste à 3\u202F803\u00A0% avec 1 pièce de plus";
    QTest::newRow("it") << "it" << 22819.0 << qint64(230) << "Room › Drawer 1: ancora 3.803% con 2 pezzi in più";
    QTest::newRow("pt") << "pt" << 22819.0 << qint64(230) << "Room › Drawer 1: continua em 3.803% com 2 peças a mais";
}

// Where the fill shown before and after a change reads the same, the line names the pieces the
// change brings instead of two equal percentages.
void TestCapacityTexts::fillShownTheSame()
{
    QFETCH(QString, language);
    QFETCH(double, usedAfter);
    QFETCH(qint64, piecesAfter);
    QFETCH(QString, line);

    const OccupancyModel model = modelWith({});
    const Location drawer = *model.tree()[QStringLiteral("d1")];
    // The earlier occupancy is the same in every row; only the used volume and piece count after
    // the change vary.
    const OverfillReport report{{1000, 0.6, usedAfter, piecesAfter, 0}, Occupancy{1000, 0.6, 22818, 228, 0}, drawer};
    const OverfillTexts shown = overfillTexts(*texts(language), model.tree(), {report});
    QCOMPARE(shown.lines, QStringList{line});
}

void TestCapacityTexts::calibration_data()
{
    // measured: 4 × 100 / 1,000 = 0.4. clamped up: one piece in Drawer 2's 10,000 mm³ is 0.01,
    // raised to 0.05. clamped down: 25 × 100 / 1,000 = 2.5, lowered to 2.0. unmeasured pieces: the
    // three "x" pieces add nothing, so the factor stays 0.4 and the warning counts them.
    QTest::addColumn<QList<Lot>>("lots");
    QTest::addColumn<double>("factor");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("warning");

    const QString open = QStringLiteral("If Drawer 1 is full now, its pieces take up ");
    QTest::newRow("measured") << QList<Lot>{lot("a", "3001", 1, 4, QStringLiteral("d1"))} << 0.4
                              << open + "40% of the inside volume. The fill factor changes from 60% to 40% and applies to all containers."
                              << "";
    // 3 % of the volume proposes the lower limit.
    QTest::newRow("clamped up") << QList<Lot>{lot("a", "3001", 1, 1, QStringLiteral("d2"))} << 0.05
                                << "If Drawer 2 is full now, its pieces take up 5% of the inside volume. The fill factor "
                                   "changes from 60% to 5% and applies to all containers."
                                << "";
    QTest::newRow("clamped down") << QList<Lot>{lot("a", "3001", 1, 25, QStringLiteral("d1"))} << 2.0
                                  << open + "200% of the inside volume. The fill factor changes from 60% to 200% and applies to all containers."
                                  << "";
    QTest::newRow("unmeasured pieces")
        << QList<Lot>{lot("a", "3001", 1, 4, QStringLiteral("d1")), lot("b", "x", 1, 3, QStringLiteral("d1"))} << 0.4
        << open + "40% of the inside volume. The fill factor changes from 60% to 40% and applies to all containers."
        << "3 pieces have no known size: the factor will come out lower than it really is.";
}

void TestCapacityTexts::calibration()
{
    QFETCH(QList<Lot>, lots);
    QFETCH(double, factor);
    QFETCH(QString, message);
    QFETCH(QString, warning);

    QList<Location> list = places();
    // Drawer 2 is 10 times larger: one piece fills 1 % of it.
    list[2] = measured(list[2], 10, 10, 100);
    const OccupancyModel model(lots, LocationTree(list), pieceVolume, 0.6);
    // The target is the place of the first lot, Drawer 1 or Drawer 2 depending on the row.
    const Location &target = *model.tree()[lots.first().locationId];
    QVERIFY(canCalibrate(&model, target));
    const std::optional<CalibrationProposal> proposal = calibrationProposal(model, target);
    QVERIFY(proposal);
    QCOMPARE(proposal->newFactor, factor);
    QCOMPARE(proposal->oldFactor, 0.6);

    const CalibrationTexts texts = calibrationTexts(*english(), target, *proposal);
    QCOMPARE(texts.title, QStringLiteral("Calibrate the estimate"));
    QCOMPARE(texts.message, message);
    QCOMPARE(texts.warning, warning);
    QCOMPARE(texts.apply, QStringLiteral("Use this value"));
    // The done text rounds the new factor to whole percent, so 0.05 reads "Fill factor: 5%".
    QCOMPARE(calibrationDoneText(*english(), proposal->newFactor), QStringLiteral("Fill factor: %1%").arg(qRound(factor * 100)));
}

void TestCapacityTexts::noCalibrationWithoutMeasuredPieces_data()
{
    // canCalibrate is false in every row. In the last row a null model stands for an estimate not
    // loaded yet, so only the loaded rows also ask calibrationProposal.
    QTest::addColumn<QList<Lot>>("lots");
    QTest::addColumn<QString>("placeId");
    QTest::addColumn<bool>("loaded");

    QTest::newRow("empty") << QList<Lot>{} << "d1" << true;
    QTest::newRow("only pieces of unknown size") << QList<Lot>{lot("a", "x", 1, 5, QStringLiteral("d1"))} << "d1" << true;
    QTest::newRow("no inside volume") << QList<Lot>{lot("a", "3001", 1, 5, QStringLiteral("bare"))} << "bare" << true;
    QTest::newRow("estimate still loading") << QList<Lot>{lot("a", "3001", 1, 5, QStringLiteral("d1"))} << "d1" << false;
}

void TestCapacityTexts::noCalibrationWithoutMeasuredPieces()
{
    QFETCH(QList<Lot>, lots);
    QFETCH(QString, placeId);
    QFETCH(bool, loaded);

    const OccupancyModel model = modelWith(lots);
    const Location &target = *model.tree()[placeId];
    QVERIFY(!canCalibrate(loaded ? &model : nullptr, target));
    if (loaded)
        QVERIFY(!calibrationProposal(model, target));
}

// APPLESS, because these text functions run without any application object.
QTEST_APPLESS_MAIN(TestCapacityTexts)
#include "tst_capacity_texts.moc"
