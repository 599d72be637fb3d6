/*
 * Holds the viewfinder and the panel in one box layout with no margins or spacing, and turns the
 * box between a row and a column as photoPageSideBySide's answer for the page width changes.
 * setParts must run before arrange, which reads the panel. arrange can run on every resize: it
 * changes the layout only on its first call and when that answer changes.
 */
#include "ui/recognition/photo_split.h"

#include <QBoxLayout>

#include "ui/recognition/photo_page_rules.h"

namespace kelvara::ui::recognition {

PhotoSplit::PhotoSplit(const PhotoSplitShape &shape, QWidget *parent)
    : QWidget(parent)
    , m_shape(shape)
{
    m_split = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_split->setContentsMargins(0, 0, 0, 0);
    m_split->setSpacing(0);
}

void PhotoSplit::setParts(QWidget *viewfinder, QWidget *panel)
{
    // Ignored lets the viewfinder take whatever room the stretch factors give it, whatever its
    // size hint.
    viewfinder->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_split->addWidget(viewfinder);
    m_split->addWidget(panel);
    m_panel = panel;
}

void PhotoSplit::arrange(int pageWidth)
{
    const bool sideBySide = photoPageSideBySide(pageWidth);
    if (m_arranged && sideBySide == m_sideBySide)
        return;
    m_arranged = true;
    m_sideBySide = sideBySide;
    if (sideBySide) {
        m_split->setDirection(QBoxLayout::LeftToRight);
        m_panel->setFixedWidth(m_shape.panelWidth);
        m_panel->setSizePolicy(QSizePolicy::Fixed, m_shape.panelHeightBeside);
        m_split->setStretch(0, 1);
        m_split->setStretch(1, 0);
    } else {
        m_split->setDirection(QBoxLayout::TopToBottom);
        // Undoes the fixed width set for the side-by-side case, so the panel can follow the body's
        // width below.
        m_panel->setMinimumWidth(0);
        m_panel->setMaximumWidth(QWIDGETSIZE_MAX);
        m_panel->setSizePolicy(m_shape.panelWidthBelow, QSizePolicy::Ignored);
        m_split->setStretch(0, m_shape.viewfinderShareBelow);
        m_split->setStretch(1, m_shape.panelShareBelow);
    }
}

} // namespace kelvara::ui::recognition
