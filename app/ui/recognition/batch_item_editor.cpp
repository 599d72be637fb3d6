/*
 * Edits one item of a photo batch: a card with the photo, the part picture, the name and a button
 * for the other recognition candidates; a colour row that opens the colour wheel; a quantity and
 * condition line; and, outside wanted mode, a place chooser with a pin and a suggestion note. Each
 * control writes straight into the shared PhotoBatchItem, then redraws through refresh and tells
 * the owner through changed(). refresh draws everything from the item, but returns early until
 * retranslate has stored the texts. The place dropdown is created only once the location tree
 * provider holds a value; the owner's hooks in the options handle candidates, picked colours,
 * place, pin and submit.
 */
#include "ui/recognition/batch_item_editor.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "data/catalog/part_search.h"
#include "l10n/app_localizations.h"
#include "providers.h"
#include "ui/icons.h"
#include "ui/recognition/photo_page_rules.h"
#include "ui/recognition/photo_recognition_page.h"
#include "ui/recognition/photo_thumbnail.h"
#include "ui/routes.h"
#include "ui/shared/bottom_sheet.h"
#include "ui/shared/clamped_label.h"
#include "ui/shared/color_dot.h"
#include "ui/shared/dialog_host.h"
#include "ui/shared/language.h"
#include "ui/shared/list_tile.h"
#include "ui/shared/location_dropdown.h"
#include "ui/shared/message_area.h"
#include "ui/shared/part_image.h"
#include "ui/shared/quantity_condition_line.h"
#include "ui/shared/quantity_field.h"
#include "ui/shared/segmented_switch.h"
#include "ui/theme/theme.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui::recognition {

using kelvara::recognition::RecognitionCandidate;
using kelvara::recognition::recognitionPercent;

namespace {

// Side of both the photo thumbnail and the part picture.
constexpr int pictureSize = 56;
constexpr int quantityWidth = 170;
// The answer of the candidate sheet's cancel row.
constexpr int noCandidate = -1;

// Codes in segment order: index 0 is N, 1 is U, and X exists only in wanted mode. retranslate
// builds the labels in the same order, so a segment index maps straight to a code.
QStringList conditionCodes(bool wanted)
{
    QStringList codes{QStringLiteral("N"), QStringLiteral("U")};
    if (wanted)
        codes << QStringLiteral("X");
    return codes;
}

} // namespace

BatchItemEditor::BatchItemEditor(Providers &providers, PhotoBatchItemPtr item, BatchItemEditorOptions options,
                                 QWidget *parent)
    : QWidget(parent)
    , m_providers(providers)
    , m_item(std::move(item))
    , m_options(std::move(options))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildPartCard());
    column->addSpacing(8);
    column->addWidget(buildColorCard());
    column->addSpacing(12);
    column->addWidget(buildQuantityRow());
    // Wanted items get no place controls. retranslate and refresh check m_pin, m_note and
    // m_dropdown before using them, and followTree returns early.
    if (!m_options.wanted) {
        m_placeBox = buildPlace();
        column->addSpacing(12);
        column->addWidget(m_placeBox);
    }
    m_actions = new QWidget(this);
    auto *actionRow = new QHBoxLayout(m_actions);
    actionRow->setContentsMargins(0, 12, 0, 0);
    actionRow->setSpacing(8);
    actionRow->addStretch(1);
    // The action row shows only when the owner gives an actions factory; retranslate makes its
    // buttons.
    m_actions->setVisible(bool(m_options.actions));
    column->addWidget(m_actions);
    // Room to spare stays below: the cards keep their height.
    column->addStretch(1);

    // Colour names and looks come from this provider, so refresh reruns whenever it changes.
    m_providers.colorsByIdProvider().watch(this, [this] { refresh(); });
    if (!m_options.wanted)
        m_providers.locationTreeProvider().watch(this, [this] { followTree(); });
    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) { retranslate(l); });
    // Called once directly, so a tree that is already loaded gets its dropdown without waiting for
    // a change.
    followTree();
}

QWidget *BatchItemEditor::buildPartCard()
{
    auto *card = new Card(this);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    m_photo = new PhotoThumbnail(pictureSize, card);
    // A shared thumbnail source, when given, fills the thumbnail; otherwise the item's own photo
    // is set.
    if (m_options.thumbnails)
        m_options.thumbnails->show(m_item, m_photo);
    else
        m_photo->setPhoto(m_item->photo);
    row->addWidget(m_photo, 0, Qt::AlignTop);
    // Starts without a URL; refresh sets it from the part number and the colour.
    m_partImage = new PartImage(QString(), pictureSize, std::nullopt, card);
    row->addWidget(m_partImage, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_name = new ClampedLabel(2, card);
    setTextStyle(m_name, TextRole::titleMedium, ColorRole::onSurface);
    texts->addWidget(m_name);
    m_subtitle = createLabel(TextRole::bodySmall, ColorRole::onSurfaceVariant, card);
    texts->addWidget(m_subtitle);
    m_others = new QPushButton(card);
    styleButton(m_others, ButtonKind::text);
    texts->addWidget(m_others, 0, Qt::AlignLeft);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    connect(m_others, &QPushButton::clicked, this, &BatchItemEditor::pickCandidate);
    return card;
}

QWidget *BatchItemEditor::buildColorCard()
{
    m_colorCard = new Card(this);
    auto *layout = new QVBoxLayout(m_colorCard);
    layout->setContentsMargins(0, 0, 0, 0);
    m_colorRow = new ListTile(m_colorCard);
    m_colorRow->setActivatable(true);
    m_colorRow->setCornerRadius(Theme::current().card().radius);
    m_colorDot = new ColorDot(std::nullopt, 28);
    m_colorRow->setLeading(m_colorDot);
    m_colorIcon = new QLabel;
    m_colorIcon->setFixedSize(24, 24);
    m_colorRow->setTrailing(m_colorIcon);
    layout->addWidget(m_colorRow);
    connect(m_colorRow, &ListTile::activated, this, &BatchItemEditor::pickColor);
    onThemeChanged(m_colorIcon, [this](const Theme &) { refresh(); });
    return m_colorCard;
}

QWidget *BatchItemEditor::buildQuantityRow()
{
    // The quantity at opening is captured, and batchItemQuantity reads each typed text against it.
    const int opened = m_item->quantity;
    const QuantityConditionLine amounts =
        createQuantityConditionLine(QString::number(opened), quantityWidth, 12, 8, this);
    m_quantity = amounts.quantity;
    m_condition = amounts.condition;

    connect(m_quantity->lineEdit(), &QLineEdit::textChanged, this, [this, opened](const QString &text) {
        const int quantity = batchItemQuantity(opened, text);
        // Text that is not blank but gives no positive quantity marks the field refused; a blank
        // field is not marked. The item is written and the owner told only when the quantity
        // really differs, so retyping the same number sends nothing.
        m_quantity->setRefused(quantity <= 0 && !text.trimmed().isEmpty());
        if (quantity == m_item->quantity)
            return;
        m_item->quantity = quantity;
        changed();
    });
    connect(m_quantity, &QuantityField::submitted, this, [this] {
        if (m_options.onSubmit)
            m_options.onSubmit();
    });
    keepEnterInField(m_quantity);
    connect(m_condition, &SegmentedSwitch::chosen, this, [this](int index) {
        const QStringList codes = conditionCodes(m_options.wanted);
        // An index outside the codes list, such as −1 for no selection, is ignored.
        if (index < 0 || index >= codes.size())
            return;
        m_item->condition = codes[index];
        refresh();
        changed();
    });
    return amounts.line;
}

QWidget *BatchItemEditor::buildPlace()
{
    auto *box = new QWidget(this);
    m_placeLayout = new QVBoxLayout(box);
    m_placeLayout->setContentsMargins(0, 0, 0, 0);
    m_placeLayout->setSpacing(8);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_pin = new QToolButton(box);
    m_pin->setIconSize(QSize(24, 24));
    m_pin->setAutoRaise(true);
    // The pin shows only when the owner handles pinning. A click asks the owner to flip
    // m_options.pinned, and the new state comes back through setPinned.
    m_pin->setVisible(bool(m_options.onPinChanged));
    row->addWidget(m_pin, 0, Qt::AlignVCenter);
    m_placeLayout->addLayout(row);
    m_note = new QWidget(box);
    auto *note = new QHBoxLayout(m_note);
    note->setContentsMargins(4, 0, 0, 0);
    note->setSpacing(6);
    note->addWidget(createSymbol(QStringLiteral("info"), ColorRole::primary, 16), 0, Qt::AlignTop);
    m_noteText = createLabel(TextRole::bodySmall, ColorRole::onSurfaceVariant, m_note);
    note->addWidget(m_noteText, 1);
    m_placeLayout->addWidget(m_note);
    connect(m_pin, &QToolButton::clicked, this, [this] {
        if (m_options.onPinChanged)
            m_options.onPinChanged(!m_options.pinned);
    });
    return box;
}

void BatchItemEditor::retranslate(const l10n::AppLocalizations &l)
{
    m_texts = &l;
    QStringList segments{l.conditionNew(), l.conditionUsed()};
    if (m_options.wanted)
        segments << l.conditionAny();
    m_condition->setSegments(segments);
    if (m_pin)
        m_pin->setToolTip(l.photoBatchPin());
    if (m_noteText)
        m_noteText->setText(l.quickAddLocationSuggested());
    if (m_options.actions) {
        qDeleteAll(m_actionButtons);
        m_actionButtons = m_options.actions(l);
        for (QPushButton *button : m_actionButtons)
            m_actions->layout()->addWidget(button);
    }
    refresh();
}

void BatchItemEditor::followTree()
{
    const archive::LocationTree *tree = m_providers.locationTreeProvider().value();
    if (m_options.wanted || !tree)
        return;
    if (!m_dropdown) {
        m_dropdown = new LocationDropdown(*tree, m_item->locationId, m_placeBox);
        // The row made first in buildPlace sits at index 0 of m_placeLayout. The dropdown goes in
        // ahead of the pin and takes the row's stretch.
        static_cast<QHBoxLayout *>(m_placeLayout->itemAt(0)->layout())->insertWidget(0, m_dropdown, 1);
        connect(m_dropdown, &LocationDropdown::changed, this, [this](const std::optional<QString> &id) {
            m_item->locationId = id;
            // A choice by the user marks the place as chosen and clears the suggestion, which
            // hides the note in refresh.
            m_item->locationChosen = true;
            m_item->locationSuggested = false;
            refresh();
            if (m_options.onLocationChanged)
                m_options.onLocationChanged(id);
            changed();
        });
    } else {
        // Later tree updates go to the same dropdown instead of building a new one.
        m_dropdown->setTree(*tree);
    }
    refresh();
}

void BatchItemEditor::setPinned(bool pinned)
{
    m_options.pinned = pinned;
    refresh();
}

void BatchItemEditor::changed()
{
    if (m_options.onChanged)
        m_options.onChanged();
}

void BatchItemEditor::refresh()
{
    // Nothing is drawn before retranslate has supplied the texts.
    if (!m_texts)
        return;
    const l10n::AppLocalizations &l = *m_texts;
    const PhotoBatchItem &item = *m_item;

    // The part.
    if (const QString url = catalog::partImageUrl(item.part().partNum, item.colorId); url != m_partImage->url())
        m_partImage->setUrl(url);
    m_name->setText(item.part().name);
    m_subtitle->setText(batchItemSubtitle(item));
    // Counts the candidates besides the chosen one: with 3 candidates the button offers 2 others,
    // and with 1 it hides.
    const qsizetype others = item.candidates.size() - 1;
    m_others->setVisible(others > 0);
    if (others > 0)
        m_others->setText(l.photoBatchOtherCandidates(others));

    // The colour.
    const BatchColorLook look = batchColorLook(l, item, m_providers.colorsByIdProvider().valueOr({}));
    m_colorDot->setColor(look.color);
    m_colorRow->setTitle(look.title);
    m_colorRow->setSubtitle(look.recognizedPercent.value_or(QString()));
    const Theme &theme = Theme::current();
    m_colorIcon->setPixmap(icon(look.missing ? QStringLiteral("palette") : QStringLiteral("swap_horiz"),
                                look.missing ? theme.colors.onErrorContainer() : theme.colors.onSurfaceVariant())
                               .pixmap(QSize(24, 24), devicePixelRatioF()));
    // A missing colour turns the card to the error container colours with a palette icon;
    // otherwise a swap icon is shown.
    m_colorCard->setBackground(look.missing ? std::optional(ColorRole::errorContainer) : std::nullopt);
    setTextColor(m_colorRow->titleLabel(), look.missing ? ColorRole::onErrorContainer : ColorRole::onSurface);

    // Quantity and condition (the field keeps what the user typed).
    m_condition->setSelected(int(qMax<qsizetype>(0, conditionCodes(m_options.wanted).indexOf(item.condition))));

    // The place.
    if (m_dropdown && m_dropdown->value() != item.locationId)
        m_dropdown->setValue(item.locationId);
    if (m_pin)
        m_pin->setIcon(icon(QStringLiteral("keep"), m_options.pinned ? IconForm::filled : IconForm::outlined,
                            m_options.pinned ? theme.colors.primary() : theme.colors.onSurfaceVariant()));
    if (m_note)
        m_note->setVisible(item.locationSuggested);
}

void BatchItemEditor::pickColor()
{
    const QList<catalog::CatalogColor> colors = m_providers.catalogColorsProvider().valueOr({});
    // With no catalogue colours loaded, the tap does nothing.
    if (colors.isEmpty())
        return;
    routes::showColorWheel(this, m_providers, colors, m_item->partColors, m_options.recentColorIds, m_item->colorId)
        .then(this, [this](std::optional<int> colorId) {
            // A wheel closed without a choice leaves the item unchanged.
            if (!colorId)
                return;
            m_item->chooseColor(colorId);
            refresh();
            changed();
            if (!m_options.onColorPicked)
                return;
            // After the item is updated and the owner told, onColorPicked starts the owner's work.
            // Its future goes to reportFailure, and refresh runs again once that future ends,
            // whether it failed or not.
            reportFailure(this, m_options.onColorPicked()).then(this, [this](const QFuture<void> &) { refresh(); });
        });
}

void BatchItemEditor::pickCandidate()
{
    if (!m_texts)
        return;
    auto *sheet = new BottomSheet;
    for (qsizetype i = 0; i < m_item->candidates.size(); ++i) {
        ListTile *row = candidateTile(m_item->candidates[i], batchCandidateSubtitle(m_item->candidates[i]),
                                      i == m_item->candidateIndex);
        row->setActivatable(true);
        // Each row answers its own index. The sheet is the connection's context, so the connection
        // goes away with the sheet.
        connect(row, &ListTile::activated, sheet, [sheet, i] { sheet->done(int(i)); });
        sheet->addWidget(row);
    }
    // Cancel answers noCandidate, the same as a sheet dismissed with an invalid answer.
    sheet->addItem(QStringLiteral("close"), m_texts->cancel(), noCandidate);
    showDialog(this, sheet).then(this, [this](const QVariant &answer) {
        const int index = answer.isValid() ? answer.toInt() : noCandidate;
        // Cancel, the candidate already chosen and an index past the list change nothing.
        if (index == noCandidate || index == m_item->candidateIndex || index >= m_item->candidates.size())
            return;
        // The owner hears of the edit before onCandidate runs. Without that hook a ready future
        // stands in. refresh runs at once and again when the candidate's future ends, whether it
        // failed or not.
        changed();
        QFuture<void> chosen = m_options.onCandidate ? m_options.onCandidate(index) : QtFuture::makeReadyFuture();
        refresh();
        reportFailure(this, chosen).then(this, [this](const QFuture<void> &) { refresh(); });
    });
}

} // namespace kelvara::ui::recognition
