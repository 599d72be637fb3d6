#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>

#include "support/test_support.h"
#include "ui/quantity_steps.h"
#include "ui/shared/color_dot.h"
#include "ui/shared/empty_state.h"
#include "ui/shared/filters_toggle.h"
#include "ui/shared/input_field.h"
#include "ui/shared/list_tile.h"
#include "ui/shared/navigator.h"
#include "ui/shared/page_states.h"
#include "ui/shared/quantity_field.h"
#include "ui/theme/theme.h"
#include "view_test_support.h"

using namespace kelvara;
using namespace kelvara::ui;

namespace {

QLabel *label(const QString &text)
{
    auto *l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    return l;
}

} // namespace

// The small shared views: quantity field, filters button, list tile with an action, empty
// state, page body, colour dot and input field.
class TestViewComponents : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void steppedQuantities_data();
    void steppedQuantities();
    void typedQuantities_data();
    void typedQuantities();
    void typedQuantitiesFromZero_data();
    void typedQuantitiesFromZero();
    void quantityFieldTypingAndButtons();
    void quantityRefusalSaysTheLimitInFull_data();
    void quantityRefusalSaysTheLimitInFull();
    void filtersToggleBadgeAndColour_data();
    void filtersToggleBadgeAndColour();
    void actionMovesBelowOnNarrowWidths_data();
    void actionMovesBelowOnNarrowWidths();
    void emptyStateShowsItsTextsAsText();
    void pageBodyHoldsItsChildAtTheTopCentre();
    void colorDotShowsTheColourOrARing();
    void inputFieldLabelFloatsWithFocusOrContent();
    void inputFieldHelperTakesTheLinesItNeeds();
    void pageFailureTakesTheLinesItNeeds_data();
    void pageFailureTakesTheLinesItNeeds();
    void textsFollowTheLanguage();
    void rowLooksPlainAfterAPushedPage_data();
    void rowLooksPlainAfterAPushedPage();
    void wrappedRowTextsTakeTheirLines_data();
    void wrappedRowTextsTakeTheirLines();
};

void TestViewComponents::initTestCase()
{
    test::applyTheme();
}

// A step never moves a quantity the wrong way: plus raises it up to the top or leaves it, minus
// takes one piece away, past the top too (merged rows and lots lie there).
void TestViewComponents::steppedQuantities_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("delta");
    QTest::addColumn<QString>("expected");
    QTest::newRow("abc plus") << "abc" << 1 << "1";
    QTest::newRow("abc minus") << "abc" << -1 << "0";
    QTest::newRow("empty plus") << "" << 1 << "1";
    QTest::newRow("plus") << "41" << 1 << "42";
    QTest::newRow("minus") << "41" << -1 << "40";
    QTest::newRow("zero stays") << "0" << -1 << "0";
    QTest::newRow("negative") << "-5" << 1 << "1";
    QTest::newRow("negative, minus") << "-9223372036854775808" << -1 << "0";
    QTest::newRow("blanks round it") << " 7 " << 1 << "8";
    QTest::newRow("leading zeros") << "0041" << 1 << "42";
    // Round the top.
    QTest::newRow("below the top, plus") << "999998" << 1 << "999999";
    QTest::newRow("top stays") << "999999" << 1 << "999999";
    QTest::newRow("minus from the top") << "999999" << -1 << "999998";
    QTest::newRow("just past the top, plus") << "1000000" << 1 << "1000000";
    QTest::newRow("just past the top, minus") << "1000000" << -1 << "999999";
    QTest::newRow("merged past the top, plus") << "1000004" << 1 << "1000004";
    QTest::newRow("merged past the top, minus") << "1000004" << -1 << "1000003";
    QTest::newRow("typed past the top, plus") << "1200000" << 1 << "1200000";
    QTest::newRow("typed past the top, minus") << "1200000" << -1 << "1199999";
    // Round the largest number of 64 bits, and past it (only typed).
    QTest::newRow("largest number, plus") << "9223372036854775807" << 1 << "9223372036854775807";
    QTest::newRow("largest number, minus") << "9223372036854775807" << -1 << "9223372036854775806";
    QTest::newRow("past 64 bits, plus") << "9223372036854775808" << 1 << "9223372036854775808";
    QTest::newRow("past 64 bits, minus") << "9223372036854775808" << -1 << "9223372036854775807";
    QTest::newRow("20 digits, plus") << "99999999999999999999" << 1 << "99999999999999999999";
    QTest::newRow("20 digits, minus") << "99999999999999999999" << -1 << "99999999999999999998";
    QTest::newRow("a power of ten, minus") << "100000000000000000000" << -1 << "99999999999999999999";
    QTest::newRow("past 64 bits in blanks, minus") << " 10000000000000000000 " << -1 << "9999999999999999999";
}

void TestViewComponents::steppedQuantities()
{
    QFETCH(QString, text);
    QFETCH(int, delta);
    QFETCH(QString, expected);
    QCOMPARE(steppedQuantity(text, delta), expected);
}

void TestViewComponents::typedQuantities_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected"); // 0: refused
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("blanks") << "   " << 0;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("letters") << "abc" << 0;
    QTest::newRow("digits and letters") << "12a" << 0;
    QTest::newRow("negative") << "-3" << 0;
    QTest::newRow("decimal") << "2.5" << 0;
    QTest::newRow("blanks round it") << " 7 " << 7;
    QTest::newRow("one") << "1" << 1;
    QTest::newRow("leading zeros") << "007" << 7;
    QTest::newRow("top") << "999999" << 999999;
    QTest::newRow("past the top") << "1000000" << 0;
    QTest::newRow("past an int") << "3000000000" << 0;
    QTest::newRow("20 digits") << "99999999999999999999" << 0;
}

void TestViewComponents::typedQuantities()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    const std::optional<int> quantity = typedQuantity(text);
    QCOMPARE(quantity.value_or(0), expected);
}

// The lot editor keeps a lot of 0 pieces.
void TestViewComponents::typedQuantitiesFromZero_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<int>>("expected");
    QTest::newRow("zero") << "0" << std::optional<int>(0);
    QTest::newRow("zero in blanks") << " 0 " << std::optional<int>(0);
    QTest::newRow("negative") << "-1" << std::optional<int>();
    QTest::newRow("letters") << "abc" << std::optional<int>();
    QTest::newRow("past the top") << "1000000" << std::optional<int>();
}

void TestViewComponents::typedQuantitiesFromZero()
{
    QFETCH(QString, text);
    QFETCH(std::optional<int>, expected);
    QCOMPARE(typedQuantity(text, 0), expected);
}

void TestViewComponents::quantityFieldTypingAndButtons()
{
    test::TestWindow w;
    auto *layout = new QVBoxLayout(&w.window);
    auto *field = new QuantityField;
    layout->addWidget(field);
    QVERIFY(w.show());
    QCOMPARE(field->label(), QStringLiteral("Quantity"));
    QCOMPARE(field->minusButton()->toolTip(), QStringLiteral("−1"));
    QCOMPARE(field->plusButton()->toolTip(), QStringLiteral("+1"));
    QCOMPARE(field->lineEdit()->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    QSignalSpy submitted(field, &QuantityField::submitted);

    // Typing is not clamped; letters, signs and decimal marks do not go in.
    QLineEdit *line = field->lineEdit();
    line->setFocus();
    QTest::keyClicks(line, QStringLiteral("12x-0.0000"));
    QCOMPARE(line->text(), QStringLiteral("1200000"));
    QCOMPARE(submitted.count(), 0);

    // Minus takes one piece away, also past the top.
    QTest::mouseClick(field->minusButton(), Qt::LeftButton);
    QCOMPARE(line->text(), QStringLiteral("1199999"));

    // Plus never lowers it; below the top it raises it, leaves the cursor at the end and does
    // not submit.
    QTest::mouseClick(field->plusButton(), Qt::LeftButton);
    QCOMPARE(line->text(), QStringLiteral("1199999"));
    line->setText(QStringLiteral("999998"));
    line->setCursorPosition(0);
    QTest::mouseClick(field->plusButton(), Qt::LeftButton);
    QCOMPARE(line->text(), QStringLiteral("999999"));
    QCOMPARE(line->cursorPosition(), 6);
    QTest::mouseClick(field->plusButton(), Qt::LeftButton);
    QCOMPARE(line->text(), QStringLiteral("999999"));
    QCOMPARE(submitted.count(), 0);
    // The text keeps the focus.
    QVERIFY(line->hasFocus());

    line->setText(QStringLiteral("abc"));
    QTest::mouseClick(field->minusButton(), Qt::LeftButton);
    QCOMPARE(line->text(), QStringLiteral("0"));

    QTest::keyClick(line, Qt::Key_Return);
    QCOMPARE(submitted.count(), 1);
    QCOMPARE(submitted.at(0).at(0).toString(), QStringLiteral("0"));
}

// A refused quantity says what the screen takes, the limit in full, in the window's language: the
// line below a narrow field wraps rather than cut the number off.
void TestViewComponents::quantityRefusalSaysTheLimitInFull_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("least");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");
    QTest::newRow("wanted editor and quick-add") << "en" << 1 << 200 << "A whole number from 1 to 999,999";
    QTest::newRow("lot editor") << "en" << 0 << 200 << "A whole number from 0 to 999,999";
    QTest::newRow("batch editor, German") << "de" << 1 << 170 << "Eine ganze Zahl von 1 bis 999.999";
}

void TestViewComponents::quantityRefusalSaysTheLimitInFull()
{
    QFETCH(QString, language);
    QFETCH(int, least);
    QFETCH(int, width);
    QFETCH(QString, expected);
    test::TestWindow w({400, 300});
    w.scope.setPreferredLanguage(language);
    auto *layout = new QVBoxLayout(&w.window);
    auto *field = new QuantityField;
    field->setFixedWidth(width);
    field->setLeast(least);
    layout->addWidget(field, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addStretch(1);
    QVERIFY(w.show());
    const int plain = field->height();
    QVERIFY(!field->hasError());
    QVERIFY(field->helperText().isEmpty());

    field->setRefused(true);
    QVERIFY(field->isRefused());
    QVERIFY(field->hasError());
    QCOMPARE(field->helperText(), expected);
    // Too long for one line at this width: wrapped, and the field as high as its lines.
    QTRY_VERIFY(test::showsWholeHelper(field));
    QVERIFY(test::helperLines(field, plain) >= 2);

    field->setRefused(false);
    QVERIFY(!field->hasError());
    QVERIFY(field->helperText().isEmpty());
    QTRY_COMPARE(field->height(), plain);
}

void TestViewComponents::filtersToggleBadgeAndColour_data()
{
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("badge");
    QTest::addColumn<bool>("primary");
    QTest::newRow("closed, none on") << false << 0 << false << false;
    QTest::newRow("open, none on") << true << 0 << false << false;
    QTest::newRow("closed, two on") << false << 2 << true << true;
    QTest::newRow("open, one on") << true << 1 << true << true;
}

void TestViewComponents::filtersToggleBadgeAndColour()
{
    QFETCH(bool, open);
    QFETCH(int, count);
    QFETCH(bool, badge);
    QFETCH(bool, primary);
    test::TestWindow w;
    auto *toggle = new FiltersToggle(&w.window);
    toggle->setOpen(open);
    toggle->setCount(count);
    QVERIFY(w.show());
    QCOMPARE(toggle->toolTip(), QStringLiteral("Filters"));
    QCOMPARE(toggle->badgeShown(), badge);
    const ColorScheme &colors = Theme::current().colors;
    QCOMPARE(toggle->symbolColor(), primary ? colors.primary() : colors.onSurfaceVariant());

    // The badge is drawn in the error colour over the symbol's corner, and only when shown.
    const QImage image = toggle->grab().toImage();
    bool errorInk = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            errorInk = errorInk || image.pixelColor(x, y) == colors.error();
    QCOMPARE(errorInk, badge);
    if (badge)
        QCOMPARE(toggle->badgeText(), QString::number(count));

    // Pressing it is the page's business.
    QSignalSpy pressed(toggle, &QToolButton::clicked);
    QTest::mouseClick(toggle, Qt::LeftButton);
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(toggle->isOpen(), open);
}

void TestViewComponents::actionMovesBelowOnNarrowWidths_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("below");
    QTest::newRow("wide") << 800 << false;
    QTest::newRow("exactly 560") << 560 << false;
    QTest::newRow("559") << 559 << true;
    QTest::newRow("narrow") << 360 << true;
}

void TestViewComponents::actionMovesBelowOnNarrowWidths()
{
    QFETCH(int, width);
    QFETCH(bool, below);
    test::TestWindow w(QSize(width, 300));
    auto *layout = new QVBoxLayout(&w.window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *action = new QPushButton(QStringLiteral("Choose folder"));
    auto *tile = new ActionListTile(label(QStringLiteral("■")), label(QStringLiteral("Cloud folder")),
                                    label(QStringLiteral("/home/alex/Kelvara")), action);
    layout->addWidget(tile);
    layout->addStretch();
    QVERIFY(w.show());
    QTRY_COMPARE(tile->actionBelow(), below);
    const QRect at(action->mapTo(tile, QPoint(0, 0)), action->size());
    if (below) {
        // Under the texts, 56 from the left, 12 above the tile's bottom.
        QCOMPARE(at.left(), 56);
        QVERIFY(at.top() >= tile->tile()->height());
        QTRY_COMPARE(tile->height() - at.bottom() - 1, 12);
    } else {
        // At the end of the one row, 24 from the right.
        QCOMPARE(tile->width() - at.right() - 1, 24);
        QVERIFY(at.top() < tile->tile()->height());
    }
}

void TestViewComponents::emptyStateShowsItsTextsAsText()
{
    test::TestWindow w(QSize(900, 700));
    auto *layout = new QVBoxLayout(&w.window);
    auto *action = new QPushButton(QStringLiteral("New location"));
    auto *empty = new EmptyState(QStringLiteral("search_off"), QStringLiteral("No location matches “<b>box</b>”"),
                                 QString(), action);
    layout->addWidget(empty);
    QVERIFY(w.show());
    QCOMPARE(empty->titleLabel()->textFormat(), Qt::PlainText);
    QVERIFY(!empty->messageLabel()->isVisible());
    // A column at most 420 wide, in the middle; the action below the title.
    QVERIFY(empty->titleLabel()->width() <= 420);
    const QPoint title = empty->titleLabel()->mapTo(&w.window, empty->titleLabel()->rect().center());
    QVERIFY(qAbs(title.x() - 450) <= 2);
    QVERIFY(action->mapTo(&w.window, QPoint(0, 0)).y() > title.y());
    // Centred vertically too.
    QVERIFY(qAbs(title.y() - 350) < 120);
}

void TestViewComponents::pageBodyHoldsItsChildAtTheTopCentre()
{
    test::TestWindow w(QSize(1400, 600));
    auto *layout = new QVBoxLayout(&w.window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget;
    auto *body = new PageBody(content, 1100);
    layout->addWidget(body);
    QVERIFY(w.show());
    QCOMPARE(content->geometry(), QRect(150, 0, 1100, 600));
    body->setMaxWidth(std::nullopt);
    QCOMPARE(content->geometry(), QRect(0, 0, 1400, 600));
    body->setMaxWidth(1100);
    w.window.resize(800, 600);
    QTRY_COMPARE(content->geometry(), QRect(0, 0, 800, 600));
}

void TestViewComponents::colorDotShowsTheColourOrARing()
{
    test::TestWindow w;
    auto *red = new ColorDot(catalog::CatalogColor{4, QStringLiteral("Red"), QStringLiteral("C91A09"), false, 0}, 40,
                             &w.window);
    auto *none = new ColorDot(std::nullopt, 40, &w.window);
    none->move(50, 0);
    QVERIFY(w.show());
    QCOMPARE(red->size(), QSize(40, 40));
    // Below the highlight, inside the shade: the colour itself.
    const QColor inside = red->grab().toImage().pixelColor(26, 26);
    QVERIFY2(inside.red() > 150 && inside.red() - inside.green() > 100 && inside.red() - inside.blue() > 100,
             qPrintable(inside.name()));
    // Without a colour: the page through the middle, a ring at the edge.
    const QImage ring = none->grab().toImage();
    QCOMPARE(ring.pixelColor(20, 20), Theme::current().colors.surface());
    QVERIFY(ring.pixelColor(20, 0) != Theme::current().colors.surface());
}

void TestViewComponents::inputFieldLabelFloatsWithFocusOrContent()
{
    test::TestWindow w;
    auto *layout = new QVBoxLayout(&w.window);
    auto *name = new QLineEdit;
    auto *other = new QLineEdit;
    auto *field = new InputField(name, QStringLiteral("Name"));
    field->setHint(QStringLiteral("A"));
    layout->addWidget(field);
    layout->addWidget(other);
    QVERIFY(w.show());
    other->setFocus();
    QVERIFY(!field->isLabelFloating());
    // The hint would sit under the label: only once the label is out of the way.
    QVERIFY(name->placeholderText().isEmpty());
    name->setFocus();
    QVERIFY(field->isLabelFloating());
    QCOMPARE(name->placeholderText(), QStringLiteral("A"));
    other->setFocus();
    QVERIFY(!field->isLabelFloating());
    name->setText(QStringLiteral("Drawer"));
    QVERIFY(field->isLabelFloating());

    // The editor goes inside the box; a helper line adds to the height.
    QVERIFY(field->editorRect().top() > 8 && field->editorRect().bottom() < 8 + InputField::boxHeight);
    const int before = field->sizeHint().height();
    field->setHelperText(QStringLiteral("Short code to print on the drawer, e.g. A-03"));
    QVERIFY(field->sizeHint().height() > before);
    // In error, the outline turns to the error colour.
    field->setError(true);
    const QImage image = field->grab().toImage();
    QCOMPARE(image.pixelColor(field->width() / 2, 8 + InputField::boxHeight - 1), Theme::current().colors.error());

    // A row of two buttons after the text gets its whole width, and the text stops before it.
    auto *buttons = new QWidget;
    buttons->setFixedSize(88, 40);
    field->setTrailing(buttons);
    QTRY_COMPARE(buttons->width(), 88);
    QVERIFY(field->editorRect().right() < buttons->geometry().left());
    QVERIFY(buttons->geometry().right() < field->width());
}

// A helper line too long for the field wraps, and the field grows by its lines in a column that
// keeps a fixed height at the hint; wide again, it takes one line.
void TestViewComponents::inputFieldHelperTakesTheLinesItNeeds()
{
    test::TestWindow w({220, 400});
    auto *layout = new QVBoxLayout(&w.window);
    auto *field = new InputField(new QLineEdit, QStringLiteral("Label code"));
    layout->addWidget(field);
    auto *below = new QLineEdit;
    layout->addWidget(below);
    layout->addStretch(1);
    QVERIFY(w.show());
    const int plain = field->height();
    const int line = QFontMetrics(Theme::current().text.font(TextRole::bodySmall)).height();

    field->setHelperText(QStringLiteral("Short code to print on the drawer, e.g. A-03"));
    QTRY_VERIFY(field->height() >= plain + 2 * line);
    QCOMPARE(field->height(), field->heightForWidth(field->width()));
    QVERIFY(below->geometry().top() >= field->geometry().bottom());

    w.window.resize(800, 400);
    QTRY_COMPARE(field->height(), field->heightForWidth(field->width()));
    QVERIFY(field->height() < plain + 2 * line);
}

void TestViewComponents::pageFailureTakesTheLinesItNeeds_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("wide window") << 1280;
    QTest::newRow("narrow window") << 400;
}

// A failure's text has the height of the lines it is laid out on, wherever it wraps, and Retry
// stands below it.
void TestViewComponents::pageFailureTakesTheLinesItNeeds()
{
    QFETCH(int, width);
    test::TestWindow w({width, 800});
    auto *layout = new QVBoxLayout(&w.window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *states = new PageStates(QStringLiteral("inventory_2"));
    layout->addWidget(states);
    QVERIFY(w.show());
    states->showFailure(QStringLiteral("The data could not be read: the archive is in use by another program. Try again."),
                        QStringLiteral("Retry"), [] {});
    QLabel *label = states->failureLabel();
    QTRY_VERIFY(states->retryButton()->isVisible());
    QTRY_COMPARE(label->height(), label->heightForWidth(label->width()));
    QVERIFY(label->heightForWidth(label->width()) >= QFontMetrics(label->font()).height());
    QVERIFY(states->retryButton()->geometry().top() >= label->geometry().bottom());
}

void TestViewComponents::textsFollowTheLanguage()
{
    test::TestWindow w;
    auto *layout = new QVBoxLayout(&w.window);
    // Made before it is in a window: it gets its texts when it joins one.
    auto *quantity = new QuantityField;
    auto *toggle = new FiltersToggle;
    QVERIFY(quantity->label().isEmpty());
    layout->addWidget(quantity);
    layout->addWidget(toggle);
    QCOMPARE(quantity->label(), QStringLiteral("Quantity"));
    QCOMPARE(toggle->toolTip(), QStringLiteral("Filters"));
    w.scope.setPreferredLanguage(QStringLiteral("de"));
    QCOMPARE(quantity->label(), QStringLiteral("Menge"));
    QCOMPARE(toggle->toolTip(), QStringLiteral("Filter"));
}

void TestViewComponents::rowLooksPlainAfterAPushedPage_data()
{
    QTest::addColumn<bool>("moveOnPushed");
    QTest::addColumn<bool>("backByKey");
    QTest::newRow("pointer moved, back by Escape") << true << true;
    QTest::newRow("pointer moved, back by call") << true << false;
    QTest::newRow("pointer still, back by Escape") << false << true;
}

// A row tapped to push a page looks as it did before once that page is left with the pointer
// elsewhere: neither hovered nor focused (the focus that leaves with the page is not passed on
// as if by Tab).
void TestViewComponents::rowLooksPlainAfterAPushedPage()
{
    QFETCH(bool, moveOnPushed);
    QFETCH(bool, backByKey);
    test::TestWindow w({400, 400});
    auto *layout = new QVBoxLayout(&w.window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *navigator = new Navigator;
    layout->addWidget(navigator);
    auto *root = new QWidget;
    auto *rows = new QVBoxLayout(root);
    QList<ListTile *> tiles;
    for (const QString title : {"Row", "Other"}) {
        auto *tile = new ListTile;
        tile->setTitle(title);
        tile->setActivatable(true);
        rows->addWidget(tile);
        tiles.append(tile);
    }
    rows->addStretch();
    navigator->setRoot(root);
    ListTile *tile = tiles.first();
    connect(tile, &ListTile::activated, navigator, [navigator] {
        auto *page = new QLineEdit;
        page->setFocusPolicy(Qt::StrongFocus);
        navigator->push(page);
    });
    QVERIFY(w.show());
    // Away from the rows at first (the pointer is where the previous case left it).
    QWindow *handle = w.window.windowHandle();
    const QPoint below(200, 350);
    QTest::mouseMove(handle, below);
    test::settle();
    const QImage plain = tile->grab().toImage();
    const QImage otherPlain = tiles.last()->grab().toImage();

    const QPoint onRow = tile->mapTo(&w.window, tile->rect().center());
    QTest::mouseMove(handle, onRow);
    QTRY_VERIFY(tile->grab().toImage() != plain);
    QTest::mouseClick(handle, Qt::LeftButton, {}, onRow);
    QTRY_COMPARE(navigator->pushedPages().size(), 1);
    if (moveOnPushed)
        QTest::mouseMove(handle, below);
    if (backByKey)
        QTest::keyClick(navigator->pushedPages().first(), Qt::Key_Escape);
    else
        navigator->pop();
    QTRY_COMPARE(navigator->pushedPages().size(), 0);
    if (!moveOnPushed)
        QTest::mouseMove(handle, below);
    test::settle();
    QVERIFY(tile->grab().toImage() == plain);
    QVERIFY(tiles.last()->grab().toImage() == otherPlain);
}

// Beside a button in a narrow window the title and subtitle wrap: each gets the lines it needs,
// one below the other, and the row grows with them.
void TestViewComponents::wrappedRowTextsTakeTheirLines_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("wide") << 900;
    QTest::newRow("narrow") << 300;
}

void TestViewComponents::wrappedRowTextsTakeTheirLines()
{
    QFETCH(int, width);
    test::TestWindow w({width, 400});
    auto *layout = new QVBoxLayout(&w.window);
    auto *tile = new ListTile;
    tile->setLeading(label(QStringLiteral("■")));
    tile->setTitle(QStringLiteral("Sync not activated"));
    tile->setSubtitle(QStringLiteral("An invitation code is required."));
    tile->setTrailing(new QPushButton(QStringLiteral("Enter code")));
    layout->addWidget(tile);
    layout->addStretch();
    QVERIFY(w.show());
    QLabel *title = tile->titleLabel();
    QLabel *subtitle = tile->subtitleLabel();
    QTRY_VERIFY(title->width() > 0);
    QVERIFY(title->height() >= title->heightForWidth(title->width()));
    QVERIFY(subtitle->height() >= subtitle->heightForWidth(subtitle->width()));
    QVERIFY(title->geometry().bottom() < subtitle->geometry().top());
    QVERIFY(tile->rect().contains(subtitle->geometry()));
    const bool wraps = title->heightForWidth(title->width()) > title->fontMetrics().lineSpacing() * 3 / 2;
    QCOMPARE(wraps, width < 400);
}

QTEST_MAIN(TestViewComponents)
#include "tst_view_components.moc"
