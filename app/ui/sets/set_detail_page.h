#pragma once

#include <optional>

#include <QHash>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include "data/archive/location_tree.h"
#include "data/set_build.h"
#include "ui/shared/list_tile.h"
#include "ui/shared/page_states.h"
#include "ui/sets/set_rules.h"

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace kelvara {
class Providers;
}

namespace kelvara::l10n {
class AppLocalizations;
}

namespace kelvara::ui {
class ClampedLabel;
class ColorDot;
class ElidedLabel;
class EmptyState;
class FlowLayout;
class PartImage;
class SegmentedSwitch;
class TopBar;
} // namespace kelvara::ui

namespace kelvara::ui::sets {

// The covered share as a bar 8 high with round ends: the share in the primary colour over a
// track.
class RatioBar : public QWidget
{
    Q_OBJECT
public:
    explicit RatioBar(QWidget *parent = nullptr);

    void setRatio(double ratio);
    double ratio() const { return m_ratio; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_ratio = 0;
};

// The chip of one lot: its place, quantity and condition. Where the row is narrower than the
// text, the place's path gives way from its start, so that its end and the quantity stay
// (fitPlaceLine; the whole text in its tooltip).
class LotChip : public QPushButton
{
    Q_OBJECT
public:
    explicit LotChip(const LotChipLabel &label, QWidget *parent = nullptr);

    const LotChipLabel &label() const { return m_label; }
    QString fullText() const { return m_fullText; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The chip's room around its text.
    int chrome() const;

    LotChipLabel m_label;
    QString m_fullText;
    QString m_shown;
};

// One line of a set against the stored lots: the part's picture, name and colour, a chip per
// lot that holds it (a placed one opens its place), and have / needed with what is missing.
class BuildLineTile : public ListTile
{
    Q_OBJECT
public:
    explicit BuildLineTile(QWidget *parent = nullptr);

    // Shows `line` with its colour (none when unknown) and the places of `tree`.
    void setLine(const l10n::AppLocalizations &l, const QString &language, const catalog::BuildLine &line,
                 const std::optional<catalog::CatalogColor> &color, const archive::LocationTree &tree);

    QString title() const;
    QString colorLine() const;
    // "have / needed", and "n missing" (hidden when nothing is missing, the check shown instead).
    QLabel *countLabel() const { return m_count; }
    QLabel *missingLabel() const { return m_missing; }
    QLabel *checkMark() const { return m_check; }
    // One per lot, in the line's order.
    QList<LotChip *> chips() const { return m_chips; }

Q_SIGNALS:
    void placeOpened(const QString &placeId);

private:
    PartImage *m_picture;
    ClampedLabel *m_name;
    ColorDot *m_dot;
    ElidedLabel *m_colorLine;
    QWidget *m_chipBox;
    FlowLayout *m_chipFlow;
    QList<LotChip *> m_chips;
    QList<archive::Lot> m_chipLots;
    QLabel *m_count;
    QLabel *m_missing;
    QLabel *m_check;
};

// One set of the catalogue and whether the stored pieces build it: the header with the copies
// and the minifigures' parts switch, the build check with its filter and actions, and a tile per
// inventory line. Everything follows the lots, the places and the inventory as they change.
class SetDetailPage : public QWidget
{
    Q_OBJECT
public:
    SetDetailPage(Providers &providers, const QString &setNum, QWidget *parent = nullptr);

    QString setNum() const { return m_setNum; }
    int copies() const { return m_copies; }
    bool withMinifigs() const { return m_withMinifigs; }
    void setCopies(int copies);
    void setWithMinifigs(bool with);

    // The state, for tests, screens and benchmarks.
    TopBar *topBar() const { return m_topBar; }
    // The body now: progress, a failure to read the set (with Retry), the unknown set or the content.
    QWidget *currentBody() const;
    QWidget *loadingView() const { return m_body->loadingView(); }
    // The failure of the set's description or inventory, and Retry under it.
    QLabel *errorLabel() const { return m_body->failureLabel(); }
    QPushButton *retryButton() const { return m_body->retryButton(); }
    EmptyState *unknownState() const { return m_body->emptyState(); }
    QWidget *contentView() const;
    QLabel *nameLabel() const { return m_name; }
    QLabel *detailsLabel() const { return m_details; }
    QLabel *copiesLabel() const { return m_copiesLabel; }
    QToolButton *minusButton() const { return m_minus; }
    QToolButton *plusButton() const { return m_plus; }
    QPushButton *minifigChip() const { return m_minifigs; }
    QWidget *checkCard() const { return m_card; }
    QLabel *checkIcon() const { return m_checkIcon; }
    RatioBar *ratioBar() const { return m_bar; }
    QLabel *progressLabel() const { return m_progress; }
    SegmentedSwitch *filterSwitch() const { return m_filter; }
    QPushButton *wantedButton() const { return m_wantedButton; }
    QPushButton *partOutButton() const { return m_partOutButton; }
    EmptyState *noInventoryState() const { return m_noInventory; }
    // The check shown now, and the tiles made so far (made as the list scrolls).
    const catalog::BuildCheck &check() const { return m_check; }
    const QList<catalog::BuildLine> &shownLines() const { return m_lines; }
    QList<BuildLineTile *> lineTiles() const { return m_tiles; }
    bool showsMissingOnly() const;

    // The two actions of the check card.
    void addMissingToWanted();
    void partOut();

Q_SIGNALS:
    // The page shows the inputs of the moment.
    void rebuilt();

private:
    QWidget *buildHeader();
    QWidget *buildCheckCard();
    QWidget *buildActions();
    void paintCheckIcon();
    void followInventory();
    void scheduleRebuild();
    void rebuild();
    void retryLoading();
    void showContent(const catalog::SetInfo &info, const QList<catalog::SetPart> &parts,
                     const QList<archive::Lot> &lots, const archive::LocationTree &tree);
    // Adds tiles until the list reaches a screen past the visible part, or the lines end.
    void addTiles();
    void fillTile(BuildLineTile *tile, const catalog::BuildLine &line);

    Providers &m_providers;
    const QString m_setNum;
    int m_copies = 1;
    bool m_withMinifigs = true;
    std::optional<bool> m_missingOnly;
    bool m_rebuildScheduled = false;
    QMetaObject::Connection m_partsWatch;

    catalog::BuildCheck m_check;
    QList<catalog::BuildLine> m_lines;
    archive::LocationTree m_tree;
    QHash<int, catalog::CatalogColor> m_colors;

    TopBar *m_topBar;
    PageStates *m_body;
    QWidget *m_content;
    QScrollArea *m_scroll;
    PartImage *m_picture;
    QLabel *m_name;
    QLabel *m_details;
    QLabel *m_copiesTitle;
    QLabel *m_copiesLabel;
    QToolButton *m_minus;
    QToolButton *m_plus;
    QPushButton *m_minifigs;
    QWidget *m_card;
    QLabel *m_checkIcon;
    QLabel *m_checkTitle;
    RatioBar *m_bar;
    QLabel *m_progress;
    QLabel *m_note;
    QWidget *m_actions;
    SegmentedSwitch *m_filter;
    QPushButton *m_wantedButton;
    QPushButton *m_partOutButton;
    EmptyState *m_noInventory;
    QWidget *m_lineList;
    QVBoxLayout *m_lineLayout;
    QList<BuildLineTile *> m_tiles;
    QList<QWidget *> m_dividers;
};

} // namespace kelvara::ui::sets
