#pragma once

#include <QString>
#include <QWidget>

#include "ui/shared/elided_label.h"

class QHBoxLayout;
class QSpacerItem;
class QToolButton;

// The bar at the top of a page, 64 high on the surface colour with the theme's line below:
// a back button when the page was opened on top of another (it leaves the page), an optional
// leading view (the home page's logo), the title on one line cut with an ellipsis, and the
// actions at the end.
//
//   auto *bar = new TopBar(this);
//   bar->setTitle(place.name);                                    // plain text
//   bar->addAction(new UndoButtons(m_providers));
//   QToolButton *edit = bar->addIconAction("edit", l.editLocation());
//
// The back button shows by itself in a page pushed with pushPage (ui/shared/navigator.h).
namespace kelvara::ui {

class TopBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int barHeight = 64;

    explicit TopBar(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const { return m_title->fullText(); }
    ElidedLabel *titleLabel() const { return m_title; }

    // A view before the title (taken over), `gap` apart from it.
    void setLeadingWidget(QWidget *widget, int gap);
    // An action at the end, after the ones added before (taken over).
    void addAction(QWidget *action);
    // An icon button with the Material Symbols icon `name` and `toolTip` (plain text), as an
    // action at the end.
    QToolButton *addIconAction(const QString &name, const QString &toolTip);

    QToolButton *backButton() const { return m_back; }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QHBoxLayout *m_row;
    QHBoxLayout *m_actions;
    QToolButton *m_back;
    QSpacerItem *m_backGap;
    QWidget *m_leading = nullptr;
    ElidedLabel *m_title;
};

} // namespace kelvara::ui
