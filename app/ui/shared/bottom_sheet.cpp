/*
 * Builds a menu shown as a bottom sheet. SheetMenuItem is a list tile whose symbol and title take
 * the error colour for a dangerous entry. BottomSheet stacks entries, dividers and any other views
 * in one zero-spacing column inside a FitScrollArea. Only entries made by addItem are wired to
 * close the sheet with their answer. items() searches the sheet's descendants rather than keeping
 * its own list.
 */
#include "ui/shared/bottom_sheet.h"

#include <QBoxLayout>

#include "ui/shared/fit_scroll_area.h"
#include "ui/theme/theme.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui {

namespace {

constexpr int kSheetIconSize = 20;
constexpr int kIconGap = 14;
constexpr int kBottomPadding = 16;

} // namespace

SheetMenuItem::SheetMenuItem(const QString &iconName, const QString &label, const QString &help, bool danger,
                             QWidget *parent)
    : ListTile(parent)
    , m_danger(danger)
{
    setLeading(createSymbol(iconName, danger ? ColorRole::error : ColorRole::primary, kSheetIconSize));
    setMinLeadingWidth(kSheetIconSize);
    setHorizontalTitleGap(kIconGap);
    setTitle(label);
    setSubtitle(help);
    // Without help text there is only one line, so the tile uses its dense height.
    setDense(help.isEmpty());
    setActivatable(true);
    setAccessibleName(label);
    // The title colour is set in the label's palette; labelColor() reads it back from there.
    setTextColor(titleLabel(), danger ? ColorRole::error : ColorRole::onSurface);
}

QColor SheetMenuItem::iconColor() const
{
    const ColorScheme &colors = Theme::current().colors;
    // Computed from the current theme when called, not read back from the symbol widget.
    return m_danger ? colors.error() : colors.primary();
}

QColor SheetMenuItem::labelColor() const
{
    return titleLabel()->palette().color(QPalette::WindowText);
}

BottomSheet::BottomSheet(QWidget *parent)
    : Dialog(parent)
{
    setPlacement(Placement::bottomSheet);
    auto *content = new QWidget;
    m_entries = new QVBoxLayout(content);
    // No spacing between entries; 16 of padding stays below the last one.
    m_entries->setContentsMargins(0, 0, 0, kBottomPadding);
    m_entries->setSpacing(0);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The column sits in a FitScrollArea, so a window too short for every entry lets the sheet
    // scroll.
    layout->addWidget(new FitScrollArea(content, this));
}

void BottomSheet::addWidget(QWidget *widget)
{
    m_entries->addWidget(widget);
}

SheetMenuItem *BottomSheet::addItem(const QString &icon, const QString &label, const QVariant &answer,
                                    const QString &help, bool danger)
{
    auto *item = new SheetMenuItem(icon, label, help, danger);
    // The answer is captured by value; done() closes the sheet with it as the result.
    connect(item, &SheetMenuItem::activated, this, [this, answer] { done(answer); });
    m_entries->addWidget(item);
    return item;
}

void BottomSheet::addDivider()
{
    // 16 high, the line in its middle.
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    // 7 above and 8 below the divider.
    layout->setContentsMargins(0, 7, 0, 8);
    layout->addWidget(createDivider(Qt::Horizontal, box));
    m_entries->addWidget(box);
}

QList<SheetMenuItem *> BottomSheet::items() const
{
    return findChildren<SheetMenuItem *>();
}

} // namespace kelvara::ui
