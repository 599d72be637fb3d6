#pragma once

#include <optional>

#include <QFuture>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

#include "data/catalog/part_search.h"
#include "ui/quick_add/part_finder.h"
#include "ui/shared/dialog_host.h"

class QBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;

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
class FailedReads;
class ListTile;
class LocationDropdown;
class QuantityField;
class SegmentedSwitch;
} // namespace kelvara::ui

namespace kelvara::ui::quick_add {

// What the quick-add panel starts with: a place fixed by the opener (none: the user picks one,
// helped by suggestions), and whether it adds to the wanted list instead of the inventory.
struct QuickAddOptions
{
    std::optional<QString> locationId;
    bool wanted = false;
};

// What the next panel starts with, kept for the run (never stored): the place and the condition
// of the last add to the inventory.
struct LastAdd
{
    std::optional<QString> locationId;
    QString condition = QStringLiteral("N");
};
LastAdd &lastAdd();

// The panel where the user records new pieces: find a part (section 1), give its colour (2), say
// how many, in which condition and where (3), and add them to the inventory, after the capacity
// check, or in wanted mode to the wanted list. "Add" closes the panel; "Add and continue" (and
// Enter in the quantity field) keeps it open for the next part with a line saying what was added.
// A part can also come from a photo; "Add and continue" after one asks for the next photo at once.
// Without catalogue parts the panel offers the catalogue's download instead.
class QuickAddPanel : public Dialog
{
    Q_OBJECT
public:
    QuickAddPanel(Providers &providers, const QuickAddOptions &options, QWidget *parent = nullptr);

    // Replaces the catalogue's part search (tests hold answers back with it).
    void setPartSearch(PartSearch search);

    QRect geometryIn(const QRect &area) const override;
    // Closing by the close button, Escape or a click beside the panel asks before it drops a
    // chosen part (closingQuestion).
    void requestDismiss() override;

    // The state, for tests and screens.
    const QuickAddOptions &options() const { return m_options; }
    const std::optional<catalog::PartSearchResult> &part() const { return m_part; }
    std::optional<int> colorId() const { return m_colorId; }
    const QList<int> &recentColorIds() const { return m_recentColorIds; }
    const std::optional<QString> &locationId() const { return m_locationId; }
    bool isLocationSuggested() const { return m_locationSuggested; }
    const QString &condition() const { return m_condition; }
    const std::optional<QString> &doneMessage() const { return m_doneMessage; }
    bool isBusy() const { return m_busy; }
    bool canAdd() const;

    // The controls, for tests and screens.
    ElidedLabel *titleLabel() const { return m_title; }
    QToolButton *closeButton() const { return m_close; }
    EmptyState *catalogMissing() const { return m_catalogMissing; }
    PartFinder *finder() const { return m_finder; }
    QLabel *pickPartFirst() const { return m_pickFirst; }
    ListTile *colorRow() const { return m_colorRow; }
    QPushButton *colorButton() const { return m_colorButton; }
    QuantityField *quantityField() const { return m_quantity; }
    SegmentedSwitch *conditionSwitch() const { return m_conditionSwitch; }
    // Null until the place tree has loaded, and in wanted mode.
    LocationDropdown *locationDropdown() const { return m_dropdown; }
    QWidget *suggestionNote() const { return m_suggestionNote; }
    ClampedLabel *doneLabel() const { return m_doneLabel; }
    QPushButton *addAndContinueButton() const { return m_addAndContinue; }
    QPushButton *addButton() const { return m_add; }

    // The steps of the panel, as its controls run them.
    void selectPart(const catalog::PartSearchResult &result, bool fromPhoto = false);
    void pickColor();
    void add(bool keepOpen);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildForm();
    QWidget *buildColorSection();
    QWidget *buildQuantitySection();
    QWidget *buildFooter();
    void retranslate(const l10n::AppLocalizations &l);

    void clearPart(bool focusSearch);
    // Suggests the place where the chosen pieces already are (lookUpPlace), and says when that
    // could not be looked up.
    void suggestLocation();
    // Looks up that place and moves the place there unless the user picked one; fails as the
    // look-up did. One kept out by another program is made again by itself a few seconds later
    // and before the next add, so that the add never goes to the place the panel started at.
    QFuture<void> lookUpPlace();
    void finishAdd(bool keepOpen, int quantity, const catalog::PartSearchResult &part, int colorId,
                   const std::optional<QString> &locationId);
    void recognizeFromPhoto();
    void openPhotoBatch();
    // Gives up the keyboard focus without putting it on another control.
    void dropFocus();
    // The quantity takes the focus with its text selected: the number typed replaces the 1.
    void focusQuantity();
    void followTree();
    void refresh();

    Providers &m_providers;
    QuickAddOptions m_options;
    const l10n::AppLocalizations *m_texts = nullptr;

    std::optional<catalog::PartSearchResult> m_part;
    bool m_fromPhoto = false;
    bool m_noSearchAutofocus = false;
    QSet<int> m_partColorIds;
    std::optional<int> m_colorId;
    QList<int> m_recentColorIds;
    std::optional<QString> m_locationId;
    std::optional<QString> m_defaultLocationId;
    bool m_locationSuggested = false;
    bool m_locationPicked = false;
    // Counters of started runs: only the last one started applies its answer.
    int m_selectGeneration = 0;
    int m_suggestGeneration = 0;
    // The last look-up of the place was kept out by another program.
    bool m_placeKeptOut = false;
    FailedReads *m_reads = nullptr;
    QString m_condition;
    std::optional<QString> m_doneMessage;
    bool m_busy = false;
    bool m_asking = false;
    bool m_treeSeen = false;

    QWidget *m_header;
    QWidget *m_footer;
    QBoxLayout *m_footerLayout;
    QLabel *m_headerIcon;
    ElidedLabel *m_title;
    QToolButton *m_close;
    QStackedWidget *m_body;
    QScrollArea *m_scroll;
    EmptyState *m_catalogMissing;
    QPushButton *m_download;
    QList<QLabel *> m_sectionTitles;
    PartFinder *m_finder;
    QLabel *m_pickFirst;
    QWidget *m_colorCard;
    ListTile *m_colorRow;
    ColorDot *m_colorDot;
    QPushButton *m_colorButton;
    QuantityField *m_quantity;
    SegmentedSwitch *m_conditionSwitch;
    QWidget *m_placeBox;
    LocationDropdown *m_dropdown = nullptr;
    QWidget *m_suggestionNote;
    QLabel *m_suggestionText;
    QWidget *m_doneIcon;
    ClampedLabel *m_doneLabel;
    QPushButton *m_addAndContinue;
    QPushButton *m_add;
};

// Opens the panel over the window of `context`; the future ends when it closes.
QFuture<void> showQuickAdd(QWidget *context, Providers &providers, const QuickAddOptions &options = {});

} // namespace kelvara::ui::quick_add
