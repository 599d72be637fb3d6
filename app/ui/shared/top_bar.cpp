/*
 * Lays out a page's top bar as one horizontal row: the back button and its gap, an optional
 * leading view, the title taking the spare width, and a nested row of actions. Whether the back
 * button shows is decided on every show by asking the Navigator whether the bar sits in a pushed
 * page; a click on it leaves the page. paintEvent fills the theme's background and bottom border
 * itself.
 */
#include "ui/shared/top_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

#include "l10n/app_localizations.h"
#include "ui/icons.h"
#include "ui/shared/formatting.h"
#include "ui/shared/language.h"
#include "ui/shared/navigator.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui {

TopBar::TopBar(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(barHeight);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(16, 0, 8, 1);
    m_row->setSpacing(0);

    m_back = new QToolButton(this);
    m_back->setIcon(icon(QStringLiteral("arrow_back")));
    m_back->setIconSize({24, 24});
    m_back->hide();
    m_row->addWidget(m_back);
    // Starts with no width; showEvent widens it to 12 when the back button shows.
    m_backGap = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    m_row->addItem(m_backGap);

    m_title = new ElidedLabel(this);
    setTextStyle(m_title, TextRole::titleLarge, ColorRole::onSurface);
    // Stretch 1 gives the title all the spare width, so the actions sit at the end.
    m_row->addWidget(m_title, 1);

    m_actions = new QHBoxLayout;
    m_actions->setSpacing(4);
    m_row->addSpacing(8);
    m_row->addLayout(m_actions);

    connect(m_back, &QToolButton::clicked, this, [this] { leavePage(this); });
    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) { m_back->setToolTip(l.back()); });
}

void TopBar::setTitle(const QString &title)
{
    m_title->setFullText(title);
}

void TopBar::setLeadingWidget(QWidget *widget, int gap)
{
    // A leading view from an earlier call is taken out of the row and deleted later, once control
    // returns to the event loop.
    if (m_leading) {
        m_row->removeWidget(m_leading);
        m_leading->deleteLater();
    }
    m_leading = widget;
    // Inserting at the title's index puts the view and then its gap just before the title, after
    // the back button and its spacer.
    const int at = m_row->indexOf(m_title);
    m_row->insertWidget(at, widget);
    m_row->insertSpacing(at + 1, gap);
}

void TopBar::addAction(QWidget *action)
{
    m_actions->addWidget(action);
}

QToolButton *TopBar::addIconAction(const QString &name, const QString &toolTip)
{
    auto *button = new QToolButton(this);
    button->setIcon(icon(name));
    button->setIconSize({24, 24});
    button->setToolTip(plainToolTip(toolTip));
    addAction(button);
    return button;
}

void TopBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Checked on each show rather than once, since the bar may be shown before it is placed in a
    // page.
    const Navigator *navigator = Navigator::find(this);
    const bool pushed = navigator && navigator->isInPushedPage(this);
    m_back->setVisible(pushed);
    // The back button takes the place of the start padding.
    m_row->setContentsMargins(pushed ? 4 : 16, 0, 8, 1);
    m_backGap->changeSize(pushed ? 12 : 0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    // Makes the row lay out again with the new margins and spacer size.
    m_row->invalidate();
}

void TopBar::paintEvent(QPaintEvent *)
{
    const TopBarStyle style = Theme::current().topBar();
    QPainter painter(this);
    painter.fillRect(rect(), style.background);
    // The border is painted inside the bar's own height, along its bottom edge, as tall as its
    // width.
    if (!style.bottomBorder.isNone()) {
        const double w = style.bottomBorder.width;
        painter.fillRect(QRectF(0, height() - w, width(), w), style.bottomBorder.color);
    }
}

} // namespace kelvara::ui
