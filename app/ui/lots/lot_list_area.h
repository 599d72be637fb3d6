#pragma once

#include <QWidget>

#include "ui/lots/lot_list_view.h"
#include "ui/shared/selection.h"

class QLabel;

namespace kelvara {
class Providers;
}

namespace kelvara::l10n {
class AppLocalizations;
}

namespace kelvara::ui {
class SelectionBar;
class SelectionHeader;
}

namespace kelvara::ui::lots {

// The lots of a list with what acts on them: above the lots the summary "n lots · p pieces", or,
// in selection mode, the selection bar. A tap opens the lot editor, or in selection mode ticks
// the lot; a long press always ticks it (and starts the mode). The bar moves, exports or deletes
// the selected lots, also those the owner hides; a completed move or delete ends the mode, an
// export keeps it. When the lots change, the selection keeps only lots that still exist (the
// mode stays, with nothing selected, when none do).
class LotListArea : public QWidget
{
    Q_OBJECT
public:
    explicit LotListArea(Providers &providers, QWidget *parent = nullptr);

    void setLots(ShownLots lots);
    void setLayoutKind(LotLayout layout);

    const Selection &selection() const { return m_selection; }
    void setSelection(const Selection &selection);

    // The bar's and the rows' actions, as the user starts them.
    void tap(const QString &lotId);
    void toggle(const QString &lotId);
    void selectAll();
    void moveSelected();
    void deleteSelected();
    void exportSelected();
    // While a move or delete runs (its question included).
    bool isActing() const { return m_acting; }

    LotListView *view() const { return m_view; }
    SelectionBar *selectionBar() const { return m_bar; }
    QLabel *summaryLabel() const { return m_summary; }

Q_SIGNALS:
    // The user or an action changed the selection (none: the mode ended).
    void selectionChanged(const kelvara::ui::Selection &selection);

private:
    void changeSelection(const Selection &selection);
    void refreshHeader();
    void endAction(bool written);

    Providers &m_providers;
    const l10n::AppLocalizations *m_texts = nullptr;
    Selection m_selection;
    bool m_acting = false;
    QLabel *m_summary;
    SelectionBar *m_bar;
    SelectionHeader *m_header;
    LotListView *m_view;
};

} // namespace kelvara::ui::lots
