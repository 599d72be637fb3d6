/*
 * Tests the wanted-list card in two ways: the free function wantedCardSubtitle is checked against
 * a table of languages, load states and item lists, and a live WantedListCard is checked against
 * real app services. The live test starts from an empty archive in a temporary directory. It adds
 * wanted items through the archive repository and then retries its comparison until the subtitle
 * follows. Last, it clicks the card's tile and expects exactly one page to be pushed on the card's
 * navigator.
 */
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include "app_services.h"
#include "data/archive/archive_controller.h"
#include "l10n/localizations_delegate.h"
#include "providers.h"
#include "support/test_support.h"
#include "ui/shared/list_tile.h"
#include "ui/shared/navigator.h"
#include "ui/shared/wanted_list_card.h"
#include "view_test_support.h"

using namespace kelvara;
using namespace kelvara::ui;
using archive::WantedItem;

// Registration lets QList<WantedItem> serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(QList<kelvara::archive::WantedItem>)

namespace {

// Builds one item per quantity, all with the same part number, so the row count is the list length
// and the piece count is the sum, e.g. {3, 4} gives 2 rows and 7 pieces.
QList<WantedItem> items(const QList<qint64> &quantities)
{
    QList<WantedItem> list;
    for (qint64 quantity : quantities) {
        WantedItem item;
        item.partNum = QStringLiteral("3001");
        item.quantity = quantity;
        list << item;
    }
    return list;
}

} // namespace

// The wanted-list card: what it says about the wanted items, following them as they change.
class TestWantedListCard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void subtitle_data();
    void subtitle();
    void followsTheWantedItems();
};

void TestWantedListCard::initTestCase()
{
    // Runs once before the test functions, so the live card is shown under the app theme.
    test::applyTheme();
}

void TestWantedListCard::subtitle_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QList<WantedItem>>("wanted");
    QTest::addColumn<QString>("expected");
    const QString invitation = QStringLiteral("Pieces to buy, including those missing from sets");
    // A false loaded flag is passed on as a null list pointer, so loading and failure both fall
    // back to the invitation, like an empty loaded list.
    QTest::newRow("still loading or failed") << "en" << false << QList<WantedItem>() << invitation;
    QTest::newRow("empty") << "en" << true << QList<WantedItem>() << invitation;
    QTest::newRow("two rows") << "en" << true << items({3, 4}) << "To buy: 7 pieces in 2 rows";
    QTest::newRow("one row") << "en" << true << items({5}) << "To buy: 5 pieces in 1 row";
    QTest::newRow("one piece") << "en" << true << items({1}) << "To buy: 1 piece in 1 row";
    QTest::newRow("one piece in German") << "de" << true << items({1}) << "Zu kaufen: 1 Teil in 1 Zeile";
    // 12000 + 345 = 12345, expected with the German group separator as 12.345 and with plural
    // forms for both pieces and rows.
    QTest::newRow("grouped in German") << "de" << true << items({12000, 345}) << "Zu kaufen: 12.345 Teile in 2 Zeilen";
}

void TestWantedListCard::subtitle()
{
    QFETCH(QString, language);
    QFETCH(bool, loaded);
    QFETCH(QList<WantedItem>, wanted);
    QFETCH(QString, expected);
    const auto texts = test::localizationsFor(language);
    // Only a null pointer means not loaded; an empty list that is passed in still counts as
    // loaded.
    QCOMPARE(wantedCardSubtitle(*texts, language, loaded ? &wanted : nullptr), expected);
}

void TestWantedListCard::followsTheWantedItems()
{
    QTemporaryDir dir;
    // A fresh temporary directory gives an empty archive, which is why the subtitle first shows
    // the invitation.
    const std::unique_ptr<AppServices> services = AppServices::initialize(dir.path());
    {
        // The inner scope destroys the window and providers before the services they are built on.
        Providers providers(*services);
        test::TestWindow w;
        auto *layout = new QVBoxLayout(&w.window);
        auto *card = new WantedListCard(providers);
        layout->addWidget(card);
        layout->addStretch();
        QVERIFY(w.show());
        const QLabel *title = card->tile()->titleLabel();
        const QLabel *subtitle = card->tile()->subtitleLabel();
        QCOMPARE(title->text(), QStringLiteral("Wanted list"));
        QCOMPARE(subtitle->text(), QStringLiteral("Pieces to buy, including those missing from sets"));

        archive::ArchiveRepository &repo = *services->archive().repository();
        test::await(repo.addWanted({{QStringLiteral("3001"), 4, QStringLiteral("N"), QString(), 3},
                                    {QStringLiteral("3003"), 0, QStringLiteral("X"), QString(), 4}}));
        // Retried, because the card learns of the repository change only through the providers and
        // not at once.
        QTRY_COMPARE(subtitle->text(), QStringLiteral("To buy: 7 pieces in 2 rows"));

        // A click opens the wanted list on top.
        QTest::mouseClick(card->tile(), Qt::LeftButton);
        // Exactly one pushed page shows that the click navigated once and not twice.
        QCOMPARE(Navigator::of(card).pushedPages().size(), 1);
    }
}

QTEST_MAIN(TestWantedListCard)
#include "tst_wanted_list_card.moc"
