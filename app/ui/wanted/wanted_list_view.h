#pragma once

#include <memory>

#include <QAbstractListModel>
#include <QStyledItemDelegate>

#include "read_models.h"
#include "ui/shared/selection.h"
#include "ui/shared/tap_list_view.h"

namespace kelvara::l10n {
class AppLocalizations;
}

namespace kelvara::ui {
class PartPictures;
}

namespace kelvara::ui::wanted {

// The wanted rows a list shows: the provider's rows (shared, never changed) and the positions of
// the shown ones among them.
class WantedListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // Replaces every row (a reset).
    void setRows(std::shared_ptr<const QList<WantedRow>> rows, QList<qsizetype> shown);
    const WantedRow &rowAt(int index) const { return m_rows->at(m_shown.at(index)); }
    // The ids of the shown rows, in order.
    QList<QString> shownIds() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // The display name, for keyboard search and accessibility.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    std::shared_ptr<const QList<WantedRow>> m_rows = std::make_shared<const QList<WantedRow>>();
    QList<qsizetype> m_shown;
};

// The shown wanted rows, painted on demand as tiles: the part picture with its colour strip, the
// name, the colour line, a second line only for the pieces held and the notes (three lines high
// only then), the quantity over New, Used or Any; a tick box before the picture in selection
// mode. Presses as TapListView answers them.
class WantedListView : public TapListView
{
    Q_OBJECT
public:
    explicit WantedListView(QWidget *parent = nullptr);

    // A new set of rows keeps the scroll position.
    void setRows(std::shared_ptr<const QList<WantedRow>> rows, QList<qsizetype> shown);
    WantedListModel *wantedModel() const { return m_model; }
    void setSelection(const Selection &selection);
    const Selection &selection() const { return m_selection; }

    // The window's texts and language; null until the view is in a window.
    const l10n::AppLocalizations *texts() const { return m_texts; }
    QString languageCode() const { return m_language; }
    PartPictures *pictures() const { return m_pictures; }
    // Where the row is drawn now (viewport coordinates); empty when it is not shown.
    QRect rowRect(const QString &id) const;

Q_SIGNALS:
    void tapped(const QString &id);
    void longPressed(const QString &id);

private:
    WantedListModel *m_model;
    PartPictures *m_pictures;
    Selection m_selection;
    const l10n::AppLocalizations *m_texts = nullptr;
    QString m_language;
};

// Paints the tiles of a WantedListView; holds nothing of its own, reads the rows, the selection
// and the texts from the view at every paint.
class WantedDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // Two-line and three-line tiles.
    static constexpr int shortTileHeight = 72;
    static constexpr int tallTileHeight = 88;

    explicit WantedDelegate(WantedListView *view);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    WantedListView *m_view;
};

} // namespace kelvara::ui::wanted
