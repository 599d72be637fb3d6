#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPdfDocument>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include "data/catalog/catalog_settings.h"
#include "labels/label_uri.h"
#include "support/http_test_server.h"
#include "support/pdf_tools.h"
#include "ui/file_dialog_driver.h"
#include "ui/home/app_fixture.h"
#include "ui/labels_page/label_options.h"
#include "ui/labels_page/labels_page.h"
#include "ui/routes.h"
#include "ui/shared/alert_dialog.h"
#include "ui/shared/chooser_combo.h"
#include "ui/shared/dialog_host.h"
#include "ui/shared/empty_state.h"
#include "ui/shared/navigator.h"
#include "ui/shared/segmented_switch.h"
#include "ui/shared/switch_tile.h"
#include "ui/shared/top_bar.h"
#include "ui/where_is/where_is_page.h"

using namespace kelvara;
using namespace kelvara::ui;
using namespace kelvara::ui::labels_page;
using archive::LocationKind;

namespace {

// The program's window over an archive with a cabinet "CS1" of 12 drawers "D1" … "D12" (each
// named "Drawer n") and a box "Spare box" without a code beside it.
struct LabelsFixture : test::AppFixture
{
    QString cabinet;
    QStringList drawers;
    QString box;
    LabelsPage *page = nullptr;

    explicit LabelsFixture(QSize size = {1280, 800})
        : AppFixture(size)
    {
        cabinet = add(QStringLiteral("Drawer cabinet"), QStringLiteral("CS1"), LocationKind::cabinet, std::nullopt);
        for (int i = 1; i <= 12; ++i)
            drawers.append(add(QStringLiteral("Drawer %1").arg(i), QStringLiteral("D%1").arg(i), LocationKind::drawer,
                               cabinet));
        box = add(QStringLiteral("Spare box"), QString(), LocationKind::box, std::nullopt);
    }

    QString add(const QString &name, const QString &code, LocationKind kind, const std::optional<QString> &parent)
    {
        return test::await(repo().addLocation({.code = code, .kind = kind, .name = name, .parentId = parent}));
    }

    // Opens the labels page through its road and waits until its first document is shown.
    LabelsPage *open(const std::optional<QString> &placeId)
    {
        if (!show())
            qFatal("the window was not shown");
        // The tree with every place of the fixture: the box is added last.
        const auto complete = [this] {
            const archive::LocationTree *tree = providers->locationTreeProvider().value();
            return providers->locationTreeProvider().isReady() && tree && (*tree)[box];
        };
        if (!QTest::qWaitFor(complete, 10000))
            qFatal("no place tree");
        routes::openLabels(home(), *providers, placeId);
        page = qobject_cast<LabelsPage *>(Navigator::of(home()).top());
        if (!page)
            qFatal("the labels page did not open");
        if (!QTest::qWaitFor([this] { return !page->isLoading(); }, 10000))
            qFatal("the labels page kept loading");
        waitForPreview();
        return page;
    }

    // Until the preview shows what the page settled on: the newest document, its error, or an
    // empty state.
    void waitForPreview()
    {
        const bool settled = QTest::qWaitFor(
            [this] {
                if (!page->isReady())
                    return true;
                return page->currentBuild().isFinished()
                       && (page->currentPreview() == page->preview()
                           || page->currentPreview() == page->previewError()->parentWidget());
            },
            20000);
        if (!settled)
            qWarning("the preview did not settle");
        test::settle(30);
    }

    LabelOptions *options() const { return page->options(); }
    QString summary() const { return options()->summaryLabel()->text(); }

    void clickSegment(SegmentedSwitch *control, int index)
    {
        QTest::mouseClick(control, Qt::LeftButton, {}, control->segmentCenter(index));
    }

    void clickSwitch(SwitchTile *tile)
    {
        options()->ensureWidgetVisible(tile);
        QTest::mouseClick(tile->toggle(), Qt::LeftButton);
    }

    QPushButton *chip(const QString &text) const
    {
        for (QPushButton *chip : options()->kindChips())
            if (chip->text() == text)
                return chip;
        return nullptr;
    }

    // Chooses a stock from the open drop-down with a click, as a user would.
    void chooseLayout(const QString &id)
    {
        ChooserCombo *combo = options()->layoutPicker()->comboBox();
        const int index = combo->findData(id, Qt::UserRole + 2);
        QVERIFY2(index >= 0, qPrintable(id));
        options()->ensureWidgetVisible(combo);
        combo->showPopup();
        QAbstractItemView *list = combo->view();
        QTRY_VERIFY(list->isVisible());
        const QModelIndex entry = list->model()->index(index, 0);
        list->scrollTo(entry);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(entry).center());
        QTRY_VERIFY(!list->isVisible());
    }

    // Types into a number field as a user would: the old text selected and replaced.
    void typeNumber(NumberField *field, const QString &text)
    {
        options()->ensureWidgetVisible(field);
        QLineEdit *line = field->line();
        line->setFocus();
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Backspace);
        QTest::keyClicks(line, text);
    }

    labels::LabelSettings labelSettings() const { return services->preferencesStore().value().labels; }
    void setLabels(const labels::LabelSettings &settings) { setPreferences({.labels = settings}); }

    QByteArray savedPdf(const QString &path) const { return test::readFile(path); }
};

// The QR code of every label of the document, each read from its own place on its page (zbarimg
// may miss one of many codes on a whole sheet), sorted.
QStringList qrCodesOf(const test::PdfFile &pdf, const labels::LabelLayout &layout, int labelCount)
{
    QStringList codes;
    const QList<QList<labels::LabelSlot>> pages = labels::labelPages(layout, labelCount, 0);
    for (qsizetype page = 0; page < pages.size(); ++page) {
        for (const labels::LabelSlot &slot : pages[page]) {
            // A roll's page is its label, turned or not.
            const QRectF crop = layout.isRoll() ? QRectF()
                                                : QRectF(slot.rect.topLeft() * labels::pointsPerMillimetre,
                                                         slot.rect.size() * labels::pointsPerMillimetre);
            codes += pdf.qrCodes(int(page) + 1, 300, crop);
        }
    }
    codes.sort();
    return codes;
}

// Part pictures from the test's server.
void pointCatalogAt(const test::HttpTestServer &server)
{
    catalog::CatalogServer address;
    address.scheme = QStringLiteral("http");
    address.host = server.host();
    address.port = server.port();
    catalog::setCatalogServer(address);
}

QStringList uris(const QStringList &ids)
{
    QStringList codes;
    for (const QString &id : ids)
        codes.append(labels::LabelUri::forLocation(id));
    codes.sort();
    return codes;
}

// Accepts the print dialog printing to `path` as a PDF file.
void printToFile(QPrintDialog *dialog, const QString &path)
{
    auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers"));
    QVERIFY(printers);
    int toFile = -1;
    for (int i = 0; i < printers->count(); ++i)
        if (printers->itemText(i).contains(QStringLiteral("PDF")))
            toFile = i;
    QVERIFY(toFile >= 0);
    printers->setCurrentIndex(toFile);
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
    QVERIFY(name);
    name->setText(path);
    QPushButton *print = nullptr;
    for (auto *buttons : dialog->findChildren<QDialogButtonBox *>())
        if (buttons->isVisible() && buttons->button(QDialogButtonBox::Ok))
            print = buttons->button(QDialogButtonBox::Ok);
    QVERIFY(print);
    QTest::mouseClick(print, Qt::LeftButton);
}

QPrintDialog *printDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QPrintDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// The labels page over an archive with a box holding a lot, in a shown German window, after
// another program ran `breaking` on the archive and before anything read it.
struct UnreadableArchiveFixture
{
    QTemporaryDir dir;
    test::TestWindow window;
    std::unique_ptr<AppServices> services;
    std::unique_ptr<Providers> providers;
    LabelsPage *page = nullptr;

    UnreadableArchiveFixture(const QByteArray &breaking, bool contents)
        : window(QSize(1280, 800))
    {
        test::applyTheme();
        test::pointCatalogServerAtNothing();
        services = AppServices::initialize(dir.path());
        archive::ArchiveRepository &repo = *services->archive().repository();
        const QString box = test::await(repo.addLocation({.kind = LocationKind::box, .name = QStringLiteral("Box")}));
        test::await(repo.addStock(QStringLiteral("3001"), 4, 5, QStringLiteral("N"), box));
        PreferencesStore &store = services->preferencesStore();
        labels::LabelSettings settings = store.value().labels;
        settings.showContents = contents;
        test::await(store.update(store.value().copyWith({.labels = settings})));
        broken = test::changeDatabaseElsewhere(dir.filePath(QStringLiteral("kelvara.db")), breaking);
        window.scope.setPreferredLanguage(QStringLiteral("de"));
        new QVBoxLayout(&window.window);
        window.window.layout()->setContentsMargins(0, 0, 0, 0);
    }

    ~UnreadableArchiveFixture()
    {
        delete page;
        providers.reset();
        services.reset();
    }

    bool open()
    {
        providers = std::make_unique<Providers>(*services);
        page = new LabelsPage(*providers, std::nullopt);
        window.window.layout()->addWidget(page);
        return window.show();
    }

    // The texts the page shows now.
    QStringList shown() const
    {
        QStringList texts;
        for (const QLabel *label : page->findChildren<QLabel *>())
            if (label->isVisible() && !label->text().isEmpty())
                texts.append(label->text());
        return texts;
    }

    bool broken = false;
};

} // namespace

class TestLabelsPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roadsIn();
    void placesAndKinds();
    void deletedPlace();
    void rebuildsOnlyWhenAnInputChanges();
    void startField();
    void invalidCustomSheet();
    void layoutPicker();
    void narrowWindowHasTabs();
    void measureLabelsFit_data();
    void measureLabelsFit();
    void previewShowsARollWhole();
    void savesThePdf();
    void savingAskBeforeReplacingTheLengthenedName();
    void savePressedDuringABuildWritesTheNewest();
    void printsThroughTheDialog_data();
    void printsThroughTheDialog();
    void picturesFetchedOnceAcrossBuilds();
    void scannedLabelOpensItsPlace();
    void failuresInTheUsersLanguage_data();
    void failuresInTheUsersLanguage();
    void failedSaveInTheUsersLanguage();
};

// The places page's button, a place's menu and the grid page all take routes::openLabels.
void TestLabelsPage::roadsIn()
{
    LabelsFixture f;
    QVERIFY(f.show());
    routes::openLabels(f.home(), *f.providers, f.cabinet);
    QTRY_VERIFY(qobject_cast<LabelsPage *>(Navigator::of(f.home()).top()));
    auto *page = qobject_cast<LabelsPage *>(Navigator::of(f.home()).top());
    QCOMPARE(page->topBar()->title(), QStringLiteral("Labels"));
    QTRY_COMPARE(page->fileName(), QStringLiteral("kelvara-etichette-CS1.pdf"));
    QVERIFY(page->topBar()->backButton()->isVisible());
    QTest::mouseClick(page->topBar()->backButton(), Qt::LeftButton);
    QTRY_VERIFY(Navigator::of(f.home()).pushedPages().isEmpty());
}

void TestLabelsPage::placesAndKinds()
{
    LabelsFixture f;
    f.open(f.cabinet);
    // A place with children: those inside count until the user chooses.
    QCOMPARE(f.summary(), QStringLiteral("13 labels on 1 page"));
    QVERIFY(f.options()->scopeSwitch()->isVisible());
    QCOMPARE(f.options()->scopeSwitch()->selected(), 1);
    QCOMPARE(f.options()->kindChips().size(), 2);
    QVERIFY(f.options()->showNameSwitch()->isEnabled());

    f.clickSegment(f.options()->scopeSwitch(), 0);
    QTRY_COMPARE(f.summary(), QStringLiteral("1 label on 1 page"));
    QVERIFY(f.options()->kindChips().isEmpty() || !f.options()->kindChips().first()->isVisible());
    f.clickSegment(f.options()->scopeSwitch(), 1);
    QTRY_COMPARE(f.summary(), QStringLiteral("13 labels on 1 page"));

    // Leaving out the drawers, then the cabinet too: nothing to print.
    QTest::mouseClick(f.chip(QStringLiteral("Drawer")), Qt::LeftButton);
    QTRY_COMPARE(f.summary(), QStringLiteral("1 label on 1 page"));
    QVERIFY(!f.chip(QStringLiteral("Drawer"))->isChecked());
    QTest::mouseClick(f.chip(QStringLiteral("Cabinet")), Qt::LeftButton);
    QTRY_COMPARE(f.page->currentPreview(), static_cast<QWidget *>(f.page->noneState()));
    QCOMPARE(f.page->noneState()->titleLabel()->text(), QStringLiteral("No locations to print with this selection."));
    QVERIFY(!f.page->saveButton()->isEnabled());
    QVERIFY(!f.page->printButton()->isEnabled());

    // A place without children and without a code: nothing to choose, one label.
    Navigator::of(f.home()).popToRoot();
    f.open(f.box);
    QCOMPARE(f.summary(), QStringLiteral("1 label on 1 page"));
    QVERIFY(!f.options()->scopeSwitch()->isVisible());
    QVERIFY(!f.options()->showNameSwitch()->isEnabled());
    QVERIFY(f.page->printButton()->isEnabled());
}

void TestLabelsPage::deletedPlace()
{
    LabelsFixture f;
    f.open(f.box);
    QVERIFY(f.page->saveButton()->isEnabled());
    test::await(f.repo().deleteLocation(f.box));
    QTRY_COMPARE(f.page->currentPreview(), static_cast<QWidget *>(f.page->noneState()));
    QVERIFY(!f.page->saveButton()->isEnabled());
    QVERIFY(!f.page->printButton()->isEnabled());
    QCOMPARE(f.page->fileName(), QStringLiteral("kelvara-etichette.pdf"));
}

// A flag, the start, the layout, the language or a lot (while the labels show contents) builds
// the document once; a resize or a lot while they do not builds nothing.
void TestLabelsPage::rebuildsOnlyWhenAnInputChanges()
{
    LabelsFixture f;
    f.open(f.cabinet);
    // The tree may still arrive anew once after the start; from then on it stays.
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), 20000);
    test::settle(300);
    f.waitForPreview();
    int builds = f.page->buildCount();
    const auto expectOneMore = [&](const char *what) {
        ++builds;
        QTRY_COMPARE_WITH_TIMEOUT(f.page->buildCount(), builds, 10000);
        f.waitForPreview();
        QVERIFY2(f.page->buildCount() == builds, what);
    };

    f.clickSwitch(f.options()->outlineSwitch());
    expectOneMore("outline");
    QCOMPARE(f.labelSettings().outline, true);
    QVERIFY(f.options()->outlineSwitch()->isChecked());

    f.typeNumber(f.options()->startField(), QStringLiteral("5"));
    expectOneMore("start");

    f.chooseLayout(QStringLiteral("avery-l7651"));
    expectOneMore("layout");

    f.setPreferences({.languageCode = LanguageChoice{QStringLiteral("de")}});
    expectOneMore("language");
    QCOMPARE(f.page->topBar()->title(), QStringLiteral("Etiketten"));

    f.app->resize(1100, 700);
    test::settle(200);
    f.addStock(3);
    QTRY_VERIFY(f.providers->lotsProvider().isReady());
    test::settle(300);
    QCOMPARE(f.page->buildCount(), builds);

    f.clickSwitch(f.options()->showContentsSwitch());
    expectOneMore("contents");
    test::await(f.repo().addStock(QStringLiteral("3001"), 4, 2, QStringLiteral("N"), f.drawers.first()));
    expectOneMore("a lot with contents on");
}

void TestLabelsPage::startField()
{
    LabelsFixture f;
    f.open(f.cabinet);
    // avery-3474, 24 to a sheet: 13 labels after 20 empty positions take two sheets.
    NumberField *start = f.options()->startField();
    QVERIFY(start);
    QCOMPARE(start->line()->text(), QStringLiteral("1"));
    QCOMPARE(start->helperText(), QStringLiteral("To reuse a partly used sheet: 1 to 24, counting by rows."));
    f.typeNumber(start, QStringLiteral("21"));
    QTRY_COMPARE(f.summary(), QStringLiteral("13 labels on 2 pages"));
    QVERIFY(!start->hasError());
    // Out of range: ignored, the start stays, and the field shows it in error; letters never get in.
    QTest::keyClick(start->line(), Qt::Key_End);
    QTest::keyClicks(start->line(), QStringLiteral("5"));
    QCOMPARE(start->line()->text(), QStringLiteral("215"));
    QVERIFY(start->hasError());
    f.typeNumber(start, QStringLiteral("0"));
    test::settle(100);
    QCOMPARE(f.summary(), QStringLiteral("13 labels on 2 pages"));
    QVERIFY(start->hasError());
    f.typeNumber(start, QStringLiteral("x1.5"));
    QCOMPARE(start->line()->text(), QStringLiteral("15"));
    QTRY_COMPARE(f.summary(), QStringLiteral("13 labels on 2 pages"));
    QVERIFY(!start->hasError());

    // Start 50 of 65, then a switch to 24 to a sheet: the start kept within the first sheet.
    const QPointer<NumberField> old = start;
    f.chooseLayout(QStringLiteral("avery-l7651"));
    QTRY_VERIFY(old.isNull() && f.options()->startField());
    f.typeNumber(f.options()->startField(), QStringLiteral("51"));
    QTRY_COMPARE(f.summary(), QStringLiteral("13 labels on 1 page"));
    f.chooseLayout(QStringLiteral("avery-3474"));
    QTRY_COMPARE(f.summary(), QStringLiteral("13 labels on 2 pages"));

    // Rolls have no start field but the rotate switch.
    f.clickSegment(f.options()->layoutPicker()->mediumSwitch(), 1);
    QTRY_COMPARE(f.labelSettings().layoutId, QStringLiteral("brother-dk11204"));
    QTRY_VERIFY(!f.options()->startField());
    QVERIFY(f.options()->rotateSwitch()->isVisible());
    QCOMPARE(f.summary(), QStringLiteral("13 labels on 13 pages"));
}

void TestLabelsPage::invalidCustomSheet()
{
    LabelsFixture f;
    f.open(f.box);
    f.chooseLayout(QStringLiteral("custom-sheet"));
    QTRY_VERIFY(f.options()->customFields());
    CustomLayoutFields *fields = f.options()->customFields();
    QCOMPARE(fields->field("w")->line()->text(), QStringLiteral("70"));
    QVERIFY(!fields->errorLabel()->isVisible());

    // 12,5 is 12.5 mm; a cleared field changes nothing.
    f.typeNumber(fields->field("ml"), QStringLiteral("12,5"));
    QTRY_COMPARE(f.labelSettings().customSheet.marginLeft(), 12.5);
    f.typeNumber(fields->field("ml"), QString());
    test::settle(50);
    QCOMPARE(f.labelSettings().customSheet.marginLeft(), 12.5);
    QVERIFY(fields->field("ml")->line()->text().isEmpty());

    // A 20-digit count: a sheet that does not fit, never an overflow into a small count.
    f.typeNumber(fields->field("cols"), QStringLiteral("99999999999999999999"));
    QTRY_COMPARE(f.page->currentPreview(), static_cast<QWidget *>(f.page->invalidState()));
    QVERIFY(fields->errorLabel()->isVisible());
    // No count of pages that the document would not have: what is wrong instead.
    QCOMPARE(f.summary(), QStringLiteral("The labels don't fit on the page: check the measurements."));
    QVERIFY(!f.labelSettings().customSheet.isValid());
    QVERIFY(!f.page->saveButton()->isEnabled());
    QVERIFY(!f.page->printButton()->isEnabled());

    f.typeNumber(fields->field("cols"), QStringLiteral("2"));
    QTRY_VERIFY(f.page->printButton()->isEnabled());
    QCOMPARE(f.summary(), QStringLiteral("1 label on 1 page"));
    // The Letter page keeps the label size; 8 rows of 37 mm no longer fit its height.
    f.clickSegment(fields->pageSwitch(), 1);
    QTRY_VERIFY(f.labelSettings().customSheet.isLetter());
    QCOMPARE(f.labelSettings().customSheet.labelHeight(), 37.0);
    QTRY_VERIFY(fields->errorLabel()->isVisible());
    QTRY_VERIFY(!f.page->printButton()->isEnabled());
}

void TestLabelsPage::layoutPicker()
{
    LabelsFixture f;
    f.open(f.box);
    LayoutPicker *picker = f.options()->layoutPicker();
    QCOMPARE(picker->comboBox()->closedText().startsWith(QStringLiteral("Avery 3474 · 70 × 37 mm")), true);
    f.chooseLayout(QStringLiteral("avery-5160"));
    QTRY_COMPARE(f.labelSettings().layoutId, QStringLiteral("avery-5160"));
    // Roll, then back to sheets: the first stock of the medium, not the sheet used before.
    f.clickSegment(picker->mediumSwitch(), 1);
    QTRY_COMPARE(f.labelSettings().layoutId, QStringLiteral("brother-dk11204"));
    QCOMPARE(picker->comboBox()->itemText(picker->comboBox()->count() - 1), QStringLiteral("Custom"));
    f.clickSegment(picker->mediumSwitch(), 0);
    QTRY_COMPARE(f.labelSettings().layoutId, QStringLiteral("avery-l7651"));
    QTRY_COMPARE(picker->comboBox()->currentText(), QStringLiteral("Avery L7651"));
}

void TestLabelsPage::narrowWindowHasTabs()
{
    LabelsFixture f({600, 800});
    f.open(f.box);
    QTabBar *tabs = f.page->tabs();
    QVERIFY(tabs->isVisible());
    QCOMPARE(tabs->tabText(0), QStringLiteral("Settings"));
    QVERIFY(f.options()->isVisible());
    QVERIFY(!f.page->preview()->isVisible());
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    QTRY_VERIFY(f.page->preview()->isVisible());
    QVERIFY(!f.options()->isVisible());
    // A resize redraws, it does not build.
    const int builds = f.page->buildCount();
    f.app->resize(1280, 800);
    QTRY_VERIFY(!tabs->isVisible());
    QVERIFY(f.options()->isVisible() && f.page->preview()->isVisible());
    QCOMPARE(f.options()->width(), LabelsPage::optionsWidth);
    test::settle(100);
    QCOMPARE(f.page->buildCount(), builds);
}

// The custom sheet's measure fields show their labels whole in every language, at the options'
// width beside the preview and in a window 400 wide, where pairs that would cut them stand one
// field a row.
void TestLabelsPage::measureLabelsFit_data()
{
    QTest::addColumn<QSize>("window");
    QTest::newRow("1280 wide") << QSize(1280, 800);
    QTest::newRow("400 wide") << QSize(400, 800);
}

void TestLabelsPage::measureLabelsFit()
{
    QFETCH(QSize, window);
    LabelsFixture f(window);
    f.setLabels(labels::LabelSettings().copyWith({.layoutId = labels::LabelSettings::customSheetId}));
    f.open(f.box);
    QTRY_VERIFY(f.options()->customFields());
    CustomLayoutFields *fields = f.options()->customFields();
    int sideBySide = 0;
    for (const QString language : {"de", "en", "es", "fr", "it", "pt"}) {
        f.setPreferences({.languageCode = LanguageChoice{language}});
        test::settle(30);
        QVERIFY(fields->isVisible());
        QCOMPARE(fields->field("w")->label(), measureLabel(Measure::labelWidth, *test::localizationsFor(language)));
        for (const QString tag : {"w", "h", "cols", "rows", "ml", "mt", "gx", "gy"}) {
            NumberField *field = fields->field(tag);
            QVERIFY2(field->width() >= field->labelWidthHint(),
                     qPrintable(QStringLiteral("%1: \"%2\" needs %3, has %4")
                                    .arg(language, field->label())
                                    .arg(field->labelWidthHint())
                                    .arg(field->width())));
            QVERIFY(field->geometry().right() <= fields->width());
        }
        // The short labels keep their pairs.
        if (fields->field("w")->y() == fields->field("h")->y())
            ++sideBySide;
    }
    QCOMPARE(sideBySide, 6);
}

// A turned roll's label stands upright in the preview, whole; a sheet's page is 720 wide and
// scrolls.
void TestLabelsPage::previewShowsARollWhole()
{
    LabelsFixture f;
    f.setLabels(labels::LabelSettings().copyWith({.layoutId = labels::LabelSettings::customRollId, .rotate = true}));
    f.open(f.box);
    LabelsPreview *preview = f.page->preview();
    const auto shownPage = [preview] {
        const double pixels = preview->zoomFactor() * preview->logicalDpiX() / 72.0;
        return preview->document()->pagePointSize(0) * pixels;
    };
    QTRY_VERIFY(preview->document() && preview->document()->pageCount() == 1);
    QSizeF page = shownPage();
    QVERIFY2(page.height() > page.width(), "the label stands upright");
    QVERIFY2(page.height() <= preview->viewport()->height(),
             qPrintable(QStringLiteral("%1 high in %2").arg(page.height()).arg(preview->viewport()->height())));
    QVERIFY(page.height() >= preview->viewport()->height() - 2 * preview->documentMargins().top() - preview->pageSpacing() - 2);
    QCOMPARE(preview->verticalScrollBar()->maximum(), 0);

    // In a lower window it shrinks with it, without a new document.
    const int builds = f.page->buildCount();
    f.app->resize(1280, 600);
    QTRY_VERIFY(shownPage().height() <= preview->viewport()->height());
    QCOMPARE(preview->verticalScrollBar()->maximum(), 0);
    QCOMPARE(f.page->buildCount(), builds);

    f.setLabels(labels::LabelSettings().copyWith({.layoutId = QStringLiteral("avery-3474")}));
    QTRY_COMPARE(f.page->buildCount(), builds + 1);
    f.waitForPreview();
    page = shownPage();
    QVERIFY(std::abs(page.width() - LabelsPreview::maxPageWidth) < 1);
    QVERIFY(page.height() > preview->viewport()->height());
}

// "labels" saves labels.pdf, with every label's QR code and the sheet's pages.
void TestLabelsPage::savesThePdf()
{
    LabelsFixture f;
    f.open(f.cabinet);
    QTest::mouseClick(f.page->saveButton(), Qt::LeftButton);
    QFileDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = test::saveFileDialog()));
    QCOMPARE(test::fileNameField(dialog)->text(), QStringLiteral("kelvara-etichette-CS1.pdf"));
    QCOMPARE(test::acceptButton(dialog)->text(), QStringLiteral("Save"));
    test::typeAndAccept(dialog, f.dir.filePath(QStringLiteral("labels")));
    const QString path = f.dir.filePath(QStringLiteral("labels.pdf"));
    QTRY_COMPARE_WITH_TIMEOUT(f.message(), QStringLiteral("PDF saved to ") + QDir::toNativeSeparators(path), 20000);

    const test::PdfFile pdf(test::readFile(path));
    QCOMPARE(pdf.info().value(QStringLiteral("Pages")), QStringLiteral("1"));
    const QSizeF a4(210 * 72 / 25.4, 297 * 72 / 25.4);
    QVERIFY(std::abs(pdf.pageSizes().first().width() - a4.width()) < 1);
    QVERIFY(std::abs(pdf.pageSizes().first().height() - a4.height()) < 1);
    QCOMPARE(qrCodesOf(pdf, f.labelSettings().layout(), 13), uris(QStringList{f.cabinet} + f.drawers));
}

// Qt's dialog asks about "labels.txt"; we ask before "labels.txt.pdf" is replaced.
void TestLabelsPage::savingAskBeforeReplacingTheLengthenedName()
{
    LabelsFixture f;
    f.open(f.box);
    const QString lengthened = f.dir.filePath(QStringLiteral("labels.txt.pdf"));
    test::writeFile(lengthened, "older");

    const auto saveAs = [&](const QString &typed) {
        QTest::mouseClick(f.page->saveButton(), Qt::LeftButton);
        QFileDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = test::saveFileDialog()));
        test::typeAndAccept(dialog, typed);
    };
    saveAs(f.dir.filePath(QStringLiteral("labels.txt")));
    QTRY_VERIFY(qobject_cast<AlertDialog *>(DialogHost::of(f.app.get()).top()));
    auto *question = qobject_cast<AlertDialog *>(DialogHost::of(f.app.get()).top());
    QCOMPARE(question->titleLabel()->text(), QStringLiteral("Replace “labels.txt.pdf”?"));
    QTest::mouseClick(question->buttons().first(), Qt::LeftButton);
    QTRY_VERIFY(!DialogHost::of(f.app.get()).top());
    test::settle(200);
    QCOMPARE(test::readFile(lengthened), QByteArray("older"));

    saveAs(f.dir.filePath(QStringLiteral("labels.txt")));
    QTRY_VERIFY(qobject_cast<AlertDialog *>(DialogHost::of(f.app.get()).top()));
    question = qobject_cast<AlertDialog *>(DialogHost::of(f.app.get()).top());
    QTest::mouseClick(question->buttons().last(), Qt::LeftButton);
    QTRY_VERIFY(test::readFile(lengthened).startsWith("%PDF"));
    QCOMPARE(qrCodesOf(test::PdfFile(test::readFile(lengthened)), f.labelSettings().layout(), 1), uris({f.box}));

}

// Save pressed while the document waits for a part picture, and an input changed before it is
// done: the press waits for the newest document and writes it.
void TestLabelsPage::savePressedDuringABuildWritesTheNewest()
{
    test::HttpTestServer server;
    QVERIFY(server.listen());
    const QByteArray png = test::imageFile(Qt::red, "PNG");
    server.setFallback([png](const test::RecordedRequest &request) {
        // The second part's picture is slow: a build that needs it runs for seconds.
        const bool slow = request.path.endsWith(QStringLiteral("/98002.png"));
        return test::HttpReply{.status = 200, .body = png, .delay = std::chrono::milliseconds(slow ? 3000 : 0)};
    });
    LabelsFixture f;
    pointCatalogAt(server);
    test::await(f.repo().addStock(QStringLiteral("98001"), 4, 5, QStringLiteral("N"), f.drawers.first()));
    f.setLabels(labels::LabelSettings().copyWith({.showImage = true}));
    f.open(f.drawers.first());

    const int builds = f.page->buildCount();
    test::await(f.repo().addStock(QStringLiteral("98002"), 4, 2, QStringLiteral("N"), f.drawers.first()));
    QTRY_COMPARE(f.page->buildCount(), builds + 1);
    QVERIFY(!f.page->currentBuild().isFinished());
    QTest::mouseClick(f.page->saveButton(), Qt::LeftButton);
    QFileDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = test::saveFileDialog()));
    // While the user chooses, the outline is turned on elsewhere: a newer build replaces the running one.
    f.setLabels(f.labelSettings().copyWith({.outline = true}));
    QTRY_COMPARE(f.page->buildCount(), builds + 2);
    const QString path = f.dir.filePath(QStringLiteral("during.pdf"));
    test::typeAndAccept(dialog, path);
    QTRY_VERIFY(!dialog->isVisible());
    qDebug() << "DBG" << dialog->result() << dialog->selectedFiles();
    QTest::qWait(3000);
    qDebug() << "DBG2" << f.message();
    QTRY_COMPARE_WITH_TIMEOUT(f.message(), QStringLiteral("PDF saved to ") + QDir::toNativeSeparators(path), 20000);
    QVERIFY(f.page->currentBuild().result().input->settings.outline);
    QCOMPARE(test::readFile(path), f.page->currentBuild().result().pdf);
    test::pointCatalogServerAtNothing();
}

void TestLabelsPage::printsThroughTheDialog_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<bool>("rotate");
    QTest::addColumn<QSizeF>("pageMm");

    QTest::newRow("sheet") << "avery-3474" << false << QSizeF(210, 297);
    QTest::newRow("roll") << "brother-dk11204" << false << QSizeF(54, 17);
    QTest::newRow("roll turned") << "brother-dk11204" << true << QSizeF(17, 54);
}

// The printed pages are the document's: the same pages, sizes and codes as the saved PDF.
void TestLabelsPage::printsThroughTheDialog()
{
    QFETCH(QString, layout);
    QFETCH(bool, rotate);
    QFETCH(QSizeF, pageMm);
    LabelsFixture f;
    f.setLabels(labels::LabelSettings().copyWith({.layoutId = layout, .rotate = rotate}));
    f.open(f.cabinet);
    const QByteArray saved = f.page->currentBuild().result().pdf;

    QTest::mouseClick(f.page->printButton(), Qt::LeftButton);
    QPrintDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = printDialog()));
    QCOMPARE(dialog->printer()->docName(), QStringLiteral("kelvara-etichette-CS1.pdf"));
    const QString path = f.dir.filePath(QStringLiteral("printed.pdf"));
    printToFile(dialog, path);
    // Written whole: a PDF ends with its end-of-file marker.
    QTRY_VERIFY_WITH_TIMEOUT(test::readFile(path).trimmed().endsWith("%%EOF"), 20000);

    const test::PdfFile printed(test::readFile(path));
    const test::PdfFile document(saved);
    QCOMPARE(printed.info().value("Pages"), document.info().value("Pages"));
    const QSizeF points = pageMm * 72 / 25.4;
    for (const QSizeF &size : printed.pageSizes()) {
        QVERIFY2(std::abs(size.width() - points.width()) < 1 && std::abs(size.height() - points.height()) < 1,
                 qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
    }
    const labels::LabelLayout stock = f.labelSettings().layout();
    QCOMPARE(qrCodesOf(printed, stock, 13), qrCodesOf(document, stock, 13));
    QCOMPARE(qrCodesOf(printed, stock, 13), uris(QStringList{f.cabinet} + f.drawers));
}

// A picture is downloaded once for the whole run; one that failed is asked for again.
void TestLabelsPage::picturesFetchedOnceAcrossBuilds()
{
    test::HttpTestServer server;
    QVERIFY(server.listen());
    const QByteArray png = test::imageFile(Qt::red, "PNG");
    server.setFallback([png](const test::RecordedRequest &request) {
        if (request.path.endsWith(QStringLiteral("/98001.png")))
            return test::HttpReply{.status = 200, .body = png};
        return test::HttpReply{.status = 404};
    });
    LabelsFixture f;
    pointCatalogAt(server);
    test::await(f.repo().addStock(QStringLiteral("98001"), 4, 5, QStringLiteral("N"), f.drawers.first()));
    test::await(f.repo().addStock(QStringLiteral("98002"), 4, 2, QStringLiteral("N"), f.drawers.first()));
    f.setLabels(labels::LabelSettings().copyWith({.showImage = true}));
    f.open(f.drawers.first());
    const auto fetched = [&](const char *part) {
        int count = 0;
        for (const test::RecordedRequest &request : server.requests())
            count += request.path.endsWith(QLatin1String(part)) ? 1 : 0;
        return count;
    };
    QVERIFY(fetched("/98001.png") >= 1);
    QVERIFY(fetched("/98002.png") >= 1);
    QCOMPARE(f.page->currentBuild().result().input->pictures.keys().size(), 1);
    const int found = fetched("/98001.png");
    const int missing = fetched("/98002.png");

    const int builds = f.page->buildCount();
    f.clickSwitch(f.options()->outlineSwitch());
    QTRY_COMPARE(f.page->buildCount(), builds + 1);
    f.waitForPreview();
    QCOMPARE(fetched("/98001.png"), found);
    QCOMPARE(fetched("/98002.png"), missing + 1);
    test::pointCatalogServerAtNothing();
}

// A code read from the saved labels, typed key by key into the where-is field as a scanner
// types, opens its place; a deleted place's code says so and empties the field.
void TestLabelsPage::scannedLabelOpensItsPlace()
{
    LabelsFixture f;
    f.open(f.box);
    const QStringList codes =
        qrCodesOf(test::PdfFile(f.page->currentBuild().result().pdf), f.labelSettings().layout(), 1);
    QCOMPARE(codes.size(), 1);
    Navigator::of(f.home()).popToRoot();

    routes::openWhereIs(f.home(), *f.providers);
    auto *whereIs = qobject_cast<where_is::WhereIsPage *>(Navigator::of(f.home()).top());
    QVERIFY(whereIs);
    QTRY_VERIFY(whereIs->searchField()->hasFocus());
    QTest::keyClicks(whereIs->searchField(), codes.first());
    // The inventory of the place, titled with its name.
    QTRY_VERIFY(Navigator::of(f.home()).top() != whereIs);
    const auto *bar = Navigator::of(f.home()).top()->findChild<TopBar *>();
    QVERIFY(bar);
    QCOMPARE(bar->title(), QStringLiteral("Spare box"));
    QVERIFY(whereIs->searchField()->text().isEmpty());

    Navigator::of(f.home()).pop();
    test::await(f.repo().deleteLocation(f.box));
    QTRY_VERIFY((*f.providers->locationTreeProvider().value())[f.box] == nullptr);
    whereIs->searchField()->setFocus();
    QTest::keyClicks(whereIs->searchField(), codes.first());
    QTRY_COMPARE(f.message(), QStringLiteral("Location not found in this archive: it may have been deleted, or this "
                                             "device isn't synced yet."));
    QCOMPARE(MessageArea::of(f.app.get()).duration(), MessageArea::defaultDuration);
    QVERIFY(whereIs->searchField()->text().isEmpty());
    QCOMPARE(Navigator::of(f.home()).top(), static_cast<QWidget *>(whereIs));
}

// Places or lots that cannot be read are told in the user's language, and in the next one when
// the language changes; the database's own message goes to the debug log once, and Print and
// Save stay off.
void TestLabelsPage::failuresInTheUsersLanguage_data()
{
    QTest::addColumn<QByteArray>("breaking");
    QTest::addColumn<bool>("contents");
    QTest::addColumn<QString>("diagnostic");
    QTest::newRow("places unreadable") << QByteArray("ALTER TABLE locations RENAME TO locations_away") << false
                                       << "no such table: locations";
    QTest::newRow("lots unreadable, with contents") << QByteArray("ALTER TABLE lots RENAME TO lots_away") << true
                                                    << "no such table: lots";
}

void TestLabelsPage::failuresInTheUsersLanguage()
{
    QFETCH(QByteArray, breaking);
    QFETCH(bool, contents);
    QFETCH(QString, diagnostic);
    UnreadableArchiveFixture f(breaking, contents);
    QVERIFY(f.broken);
    const QRegularExpression logged(QRegularExpression::escape(diagnostic));
    // Logged once: the first time is expected, any other fails.
    QTest::ignoreMessage(QtWarningMsg, logged);
    QTest::failOnWarning(logged);
    QVERIFY(f.open());
    const QString german = QStringLiteral("Die Daten konnten nicht gelesen oder gespeichert werden.");
    QTRY_VERIFY_WITH_TIMEOUT(f.shown().contains(german), 10000);
    QVERIFY(!f.shown().join(u'\n').contains(diagnostic));
    QVERIFY(!f.page->saveButton()->isEnabled());
    QVERIFY(!f.page->printButton()->isEnabled());

    f.window.scope.setPreferredLanguage(QStringLiteral("en"));
    QTRY_VERIFY(f.shown().contains(QStringLiteral("The data could not be read or saved.")));
    QVERIFY(!f.shown().contains(german));
    test::settle(50);
}

// A PDF that cannot be written (its folder is a file) is told in the user's language; the
// system's own words go to the debug log.
void TestLabelsPage::failedSaveInTheUsersLanguage()
{
    LabelsFixture f;
    f.setPreferences({.languageCode = LanguageChoice{QStringLiteral("de")}});
    f.open(f.box);
    test::writeFile(f.dir.filePath(QStringLiteral("taken")), "not a folder");
    const QRegularExpression logged(QStringLiteral("Cannot create the folder"));
    QTest::ignoreMessage(QtWarningMsg, logged);
    QTest::failOnWarning(logged);
    QTest::mouseClick(f.page->saveButton(), Qt::LeftButton);
    QFileDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = test::saveFileDialog()));
    test::typeAndAccept(dialog, f.dir.path(), QStringLiteral("taken/labels.pdf"));
    QTRY_VERIFY_WITH_TIMEOUT(!f.message().isEmpty(), 20000);
    QCOMPARE(f.message(), QStringLiteral("Das PDF konnte nicht erstellt werden: Eine Datei konnte nicht gelesen oder "
                                         "geschrieben werden."));
}

QTEST_MAIN(TestLabelsPage)
#include "tst_labels_page.moc"
