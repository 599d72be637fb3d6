/*
 * Builds the filter chip as a checkable push button whose check state only setFace changes, with a
 * small round tool button child laid over its right end as the clear mark. setFace and resizeEvent
 * both end in placeClearButton, so the mark stays centred at the end through label and size
 * changes.
 */
#include "ui/inventory/filter_chip.h"

#include <QToolButton>

#include "ui/icons.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui::inventory {

namespace {

constexpr int markSize = 24;
constexpr int markInset = 6;

} // namespace

FilterChip::FilterChip(QWidget *parent)
    : QPushButton(parent)
    , m_clear(new QToolButton(this))
{
    styleChip(this);
    setIconSize(QSize(18, 18));
    m_clear->setFixedSize(markSize, markSize);
    m_clear->setIconSize(QSize(18, 18));
    m_clear->setCursor(Qt::ArrowCursor);
    m_clear->setFocusPolicy(Qt::NoFocus);
    m_clear->setStyleSheet(QStringLiteral("QToolButton { padding: 3px; border-radius: 12px; }"));
    m_clear->hide();
    onThemeChanged(m_clear, [this](const Theme &theme) {
        m_clear->setIcon(ui::icon(QStringLiteral("close"), theme.chipColors(true).foreground));
    });
    connect(this, &QPushButton::clicked, this, &FilterChip::openRequested);
    connect(m_clear, &QToolButton::clicked, this, &FilterChip::clearRequested);
}

void FilterChip::setFace(const QString &label, bool active)
{
    setText(label);
    // The label always updates; the rest is skipped when the state is unchanged. m_faceSet forces
    // the first call through even when active is false, since a new chip is already unchecked and
    // would otherwise never get its arrow icon.
    if (m_faceSet && active == isChecked())
        return;
    m_faceSet = true;
    setChecked(active);
    setIcon(active ? QIcon() : ui::icon(QStringLiteral("arrow_drop_down")));
    // Room at the end for the mark while it shows.
    setStyleSheet(active ? QStringLiteral("*[kelvaraChip=\"true\"] { padding-right: %1px; }").arg(markSize + markInset + 2)
                         : QString());
    m_clear->setVisible(active);
    placeClearButton();
}

void FilterChip::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    placeClearButton();
}

void FilterChip::placeClearButton()
{
    // For a chip 120 px wide and 32 px high this puts the mark at x 90, y 4; the padding set in
    // setFace (24 + 6 + 2 = 32 px) keeps the label clear of it.
    m_clear->move(width() - markInset - markSize, (height() - markSize) / 2);
}

} // namespace kelvara::ui::inventory
