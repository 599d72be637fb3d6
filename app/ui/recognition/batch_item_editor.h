#pragma once

#include <functional>
#include <optional>

#include <QFuture>
#include <QList>
#include <QString>
#include <QWidget>

#include "recognition/photo_batch_item.h"

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace kelvara {
class Providers;
}

namespace kelvara::l10n {
class AppLocalizations;
}

namespace kelvara::ui {
class Card;
class ClampedLabel;
class ColorDot;
class ListTile;
class LocationDropdown;
class PartImage;
class QuantityField;
class SegmentedSwitch;
} // namespace kelvara::ui

namespace kelvara::ui::recognition {

class PhotoThumbnail;
class PhotoThumbnails;

using kelvara::recognition::PhotoBatchItemPtr;

// What the page gives the editor: the mode, the recent colours, and what follows a change.
struct BatchItemEditorOptions
{
    // Adding wanted items: the condition "Any" is offered and there is no place.
    bool wanted = false;
    QList<int> recentColorIds{};
    // The page's decoded photos; without them the editor decodes its item's photo itself.
    PhotoThumbnails *thumbnails = nullptr;
    // Makes candidate `index` the chosen one (colour and place follow); the editor shows the
    // item again when it ends.
    std::function<QFuture<void>(int index)> onCandidate{};
    // After the user picked a colour (the page suggests a place).
    std::function<QFuture<void>()> onColorPicked{};
    // After every change the user makes.
    std::function<void()> onChanged{};
    // Enter in the quantity field.
    std::function<void()> onSubmit{};
    // Buttons shown in a row at the editor's end, made anew for each language; none when unset.
    std::function<QList<QPushButton *>(const l10n::AppLocalizations &l)> actions{};
    bool pinned = false;
    // When set, the pin button shows and reports the value the user wants.
    std::function<void(bool pinned)> onPinChanged{};
    // When set, runs after the user chose a place (none is a choice).
    std::function<void(const std::optional<QString> &placeId)> onLocationChanged{};
};

// The panel in which the user checks and corrects one recognised photo of a batch, changing the
// item in place: the part (and the other candidates in a sheet), the colour (through the colour
// chooser), the quantity, the condition and, unless wanted, the place with its pin and the note
// of a suggested place. The quantity field starts from the item's quantity; a later change of
// the quantity from outside does not reach it.
class BatchItemEditor : public QWidget
{
    Q_OBJECT
public:
    BatchItemEditor(Providers &providers, PhotoBatchItemPtr item, BatchItemEditorOptions options,
                    QWidget *parent = nullptr);

    const PhotoBatchItemPtr &item() const { return m_item; }
    // Shows the item as it is now, after a change from outside (a late suggestion, the place
    // for all entries).
    void refresh();
    void setPinned(bool pinned);
    bool isPinned() const { return m_options.pinned; }

    // The colour chooser for the item (nothing while the catalogue colours are not there).
    void pickColor();
    // The sheet of the item's candidates.
    void pickCandidate();

    // The controls, for tests and screens.
    PhotoThumbnail *photo() const { return m_photo; }
    PartImage *partImage() const { return m_partImage; }
    ClampedLabel *nameLabel() const { return m_name; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    QPushButton *otherCandidatesButton() const { return m_others; }
    Card *colorCard() const { return m_colorCard; }
    ListTile *colorRow() const { return m_colorRow; }
    QuantityField *quantityField() const { return m_quantity; }
    SegmentedSwitch *conditionSwitch() const { return m_condition; }
    // Null in wanted mode and until the place tree has loaded.
    LocationDropdown *locationDropdown() const { return m_dropdown; }
    QToolButton *pinButton() const { return m_pin; }
    QWidget *suggestionNote() const { return m_note; }
    const QList<QPushButton *> &actionButtons() const { return m_actionButtons; }

private:
    QWidget *buildPartCard();
    QWidget *buildColorCard();
    QWidget *buildQuantityRow();
    QWidget *buildPlace();
    void retranslate(const l10n::AppLocalizations &l);
    void followTree();
    void changed();

    Providers &m_providers;
    PhotoBatchItemPtr m_item;
    BatchItemEditorOptions m_options;
    const l10n::AppLocalizations *m_texts = nullptr;

    PhotoThumbnail *m_photo;
    PartImage *m_partImage;
    ClampedLabel *m_name;
    QLabel *m_subtitle;
    QPushButton *m_others;
    Card *m_colorCard;
    ListTile *m_colorRow;
    ColorDot *m_colorDot;
    QLabel *m_colorIcon;
    QuantityField *m_quantity;
    SegmentedSwitch *m_condition;
    QWidget *m_placeBox = nullptr;
    QVBoxLayout *m_placeLayout = nullptr;
    LocationDropdown *m_dropdown = nullptr;
    QToolButton *m_pin = nullptr;
    QWidget *m_note = nullptr;
    QLabel *m_noteText = nullptr;
    QWidget *m_actions;
    QList<QPushButton *> m_actionButtons;
};

} // namespace kelvara::ui::recognition
