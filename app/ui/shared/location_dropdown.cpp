/*
 * Fills a drop-down with a "No location" entry and the tree flattened depth first. Each place
 * entry holds its id as item data and its depth for indentation. value() reads the current entry's
 * data, so entry 0, having none, means no place, and index -1 means no choice yet, which shows a
 * helper line asking to choose. Translated texts arrive through onLanguageChanged, which also
 * writes entry 0's text.
 */
#include "ui/shared/location_dropdown.h"

#include <QLabel>

#include "l10n/app_localizations.h"
#include "ui/shared/chooser_combo.h"
#include "ui/shared/formatting.h"
#include "ui/shared/language.h"
#include "ui/shared/location_kinds.h"
#include "ui/shared/location_path.h"
#include "ui/shared/message_area.h"
#include "ui/theme/theme.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui {

LocationDropdown::LocationDropdown(const archive::LocationTree &tree, const std::optional<QString> &value,
                                   QWidget *parent)
    : InputField(new ChooserCombo, QString(), parent)
    , m_tree(tree)
{
    setLeading(createSymbol(QStringLiteral("location_on"), ColorRole::onSurfaceVariant, 24));

    auto *combo = static_cast<ChooserCombo *>(comboBox());
    // Entry 0 carries no data and shows the "No location" text; a place shows its path from the
    // tree, fitted to the closed field's width.
    combo->setClosedText([this](int index, const QFont &font, int width) {
        const QVariant id = comboBox()->itemData(index);
        if (!id.isValid())
            return m_noLocation;
        return fitLocationPath(m_tree.pathOf(id.toString()), QFontMetricsF(font), double(width));
    });
    // activated comes only from the user, so setValue and setTree never emit changed.
    connect(combo, &QComboBox::activated, this, [this] {
        refreshHelper();
        Q_EMIT changed(this->value());
    });
    // The whole path of the chosen place, which the closed field may have shortened.
    connect(combo, &QComboBox::currentIndexChanged, this, [this] {
        const std::optional<QString> id = this->value();
        comboBox()->setToolTip(id ? plainToolTip(m_tree.pathOf(*id)) : QString());
    });
    // fill adds entry 0 before any translation is known; the language callback later gives it its
    // text.
    fill();
    setValue(value);
    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) {
        m_noLocation = l.noLocation();
        m_notChosen = l.locationNotChosen();
        refreshHelper();
        setLabel(l.sortLocation());
        comboBox()->setItemText(0, m_noLocation);
        comboBox()->update();
    });
}

QComboBox *LocationDropdown::comboBox() const
{
    return static_cast<QComboBox *>(editor());
}

QString LocationDropdown::entryText(const archive::Location &place)
{
    if (place.code.isEmpty())
        return place.name;
    return place.name + QStringLiteral(" (") + place.code + u')';
}

void LocationDropdown::fill()
{
    QComboBox *combo = comboBox();
    // Blocks signals while rebuilding, so clearing and adding items do not reach the tooltip
    // handler.
    const QSignalBlocker block(combo);
    combo->clear();
    combo->addItem(m_noLocation);
    const QList<archive::TreeEntry> entries = m_tree.flatten();
    for (const archive::TreeEntry &entry : entries) {
        const archive::Location &place = entry.location;
        combo->addItem(locationKindIcon(place.kind, locationKindColor(place.kind)), entryText(place), place.id);
        // The depth is kept for ChooserCombo under its depthRole, for the indentation.
        combo->setItemData(combo->count() - 1, entry.depth, ChooserCombo::depthRole);
    }
}

void LocationDropdown::setTree(const archive::LocationTree &tree)
{
    // Read before fill, which clears the combo and loses the current index.
    const bool chosen = hasChoice();
    const std::optional<QString> place = value();
    m_tree = tree;
    fill();
    if (chosen)
        setValue(place);
    else
        comboBox()->setCurrentIndex(-1);
}

void LocationDropdown::setValue(const std::optional<QString> &value)
{
    // An id that is not in the tree, or not found by findData (-1), falls back to entry 0 through
    // qMax, meaning no place.
    const int index = value && m_tree[*value] ? comboBox()->findData(*value) : 0;
    comboBox()->setCurrentIndex(qMax(0, index));
    refreshHelper();
}

void LocationDropdown::startAt(const std::optional<QString> &place)
{
    if (place && m_tree[*place])
        setValue(place);
    else
        comboBox()->setCurrentIndex(-1);
    refreshHelper();
}

void LocationDropdown::startAtSharedPlace(QFuture<QList<std::optional<QString>>> places)
{
    reportFailure(this, std::move(places)).then(this, [this](const QList<std::optional<QString>> &found) {
        // A choice made while the places were loading wins over the shared place.
        if (hasChoice())
            return;
        startAt(sharedPlace(found));
        Q_EMIT started();
    });
}

bool LocationDropdown::hasChoice() const
{
    return comboBox()->currentIndex() >= 0;
}

void LocationDropdown::refreshHelper()
{
    setHelperText(hasChoice() ? QString() : m_notChosen);
}

std::optional<QString> LocationDropdown::sharedPlace(const QList<std::optional<QString>> &places)
{
    // Examples: {a, a} gives a; {a, b} gives none; {none, none} and an empty list give none.
    if (places.isEmpty() || !places.constFirst())
        return std::nullopt;
    for (const std::optional<QString> &place : places)
        if (place != places.constFirst())
            return std::nullopt;
    return places.constFirst();
}

std::optional<QString> LocationDropdown::value() const
{
    const QVariant id = comboBox()->currentData();
    if (!id.isValid())
        return std::nullopt;
    return id.toString();
}

} // namespace kelvara::ui
