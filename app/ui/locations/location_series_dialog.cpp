/*
 * Builds the form for adding a numbered run of places under one parent. The form has a kind
 * dropdown that starts at the parent kind's default child, a prefix field, and from/to number
 * fields. Every text change runs refresh, which enables Create only for a valid range and no
 * running write, and previews the names. create takes the current repository from the providers,
 * starts addLocationSeries and hands the returned future to closeAfter. All texts are set in the
 * language callback, which also stores the localization the preview needs.
 */
#include "ui/locations/location_series_dialog.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "l10n/app_localizations.h"
#include "providers.h"
#include "ui/shared/character_filter.h"
#include "ui/shared/input_field.h"
#include "ui/shared/language.h"
#include "ui/shared/location_kinds.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui::locations {

namespace {

constexpr int kSeriesColumnWidth = 420;
constexpr int kSeriesFieldGap = 12;

// A digit-only line edit. The CharacterFilter validator rejects non-digit characters as they are
// typed, and is parented to the edit so it goes with it. The input hint asks on-screen keyboards
// for digits.
QLineEdit *numberEdit(const QString &text, QWidget *parent)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setValidator(new CharacterFilter(isDigitCharacter, edit));
    edit->setInputMethodHints(Qt::ImhDigitsOnly);
    return edit;
}

} // namespace

LocationSeriesDialog::LocationSeriesDialog(Providers &providers, const archive::Location &parent,
                                           QWidget *parentWidget)
    : WritingDialog(parentWidget)
    , m_providers(providers)
    , m_parent(parent)
    , m_kind(archive::defaultChild(parent.kind))
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSeriesFieldGap);

    m_help = createLabel(TextRole::bodyMedium, ColorRole::onSurfaceVariant, content);
    column->addWidget(m_help);

    m_kindField = new LocationKindDropdown(m_kind, content);
    column->addWidget(m_kindField);

    m_prefix = new QLineEdit(content);
    m_prefixField = new InputField(m_prefix, QString(), content);
    m_prefixField->setHint(QStringLiteral("A"));
    column->addWidget(m_prefixField);

    auto *numbers = new QHBoxLayout;
    numbers->setSpacing(16);
    m_from = numberEdit(QStringLiteral("1"), content);
    m_fromField = new InputField(m_from, QString(), content);
    // The Ignored horizontal policy makes the two number fields split the row by their equal
    // stretch of 1, not by the width of their content.
    m_fromField->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    numbers->addWidget(m_fromField, 1);
    m_to = numberEdit(QStringLiteral("24"), content);
    m_toField = new InputField(m_to, QString(), content);
    m_toField->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    numbers->addWidget(m_toField, 1);
    column->addLayout(numbers);

    m_preview = createLabel(TextRole::bodyMedium, ColorRole::onSurfaceVariant, content);
    column->addWidget(m_preview);

    setContent(content);
    setContentWidth(kSeriesColumnWidth);
    addCancelButton(QString());
    m_create = addButton(QString(), ButtonKind::filled);
    connect(m_create, &QPushButton::clicked, this, &LocationSeriesDialog::create);
    // The dropdown only updates m_kind. Neither the preview nor the enabled state depends on the
    // kind, so no refresh follows.
    connect(m_kindField, &LocationKindDropdown::changed, this, [this](archive::LocationKind kind) { m_kind = kind; });
    for (QLineEdit *edit : {m_prefix, m_from, m_to})
        connect(edit, &QLineEdit::textChanged, this, &LocationSeriesDialog::refresh);
    m_prefix->setFocus();

    // m_texts is stored before refresh runs, because refresh writes the preview only once it has
    // texts.
    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) {
        m_texts = &l;
        setTitle(l.addSeries());
        m_help->setText(l.seriesHelp(m_parent.name));
        m_prefixField->setLabel(l.seriesPrefix());
        m_fromField->setLabel(l.seriesFrom());
        m_toField->setLabel(l.seriesTo());
        // The cancel button is the first of buttons() because addCancelButton ran before
        // addButton.
        buttons().constFirst()->setText(l.cancel());
        m_create->setText(l.create());
        refresh();
    });
    // Sets Create's enabled state right away; the preview stays empty until the language callback
    // has supplied m_texts.
    refresh();
}

std::optional<SeriesRange> LocationSeriesDialog::range() const
{
    return seriesRange(m_from->text(), m_to->text());
}

void LocationSeriesDialog::refresh()
{
    const std::optional<SeriesRange> series = range();
    m_create->setEnabled(series.has_value() && !isWriting());
    if (m_texts)
        m_preview->setText(series ? m_texts->seriesPreview(series->count(), seriesExample(m_prefix->text(), *series))
                                  : m_texts->seriesInvalid());
}

void LocationSeriesDialog::create()
{
    const std::optional<SeriesRange> series = range();
    // Guards the clicked signal and direct calls alike: a second click during a write, or an
    // invalid range, returns without writing.
    if (isWriting() || !series)
        return;
    const std::shared_ptr<archive::ArchiveRepository> repository = m_providers.archiveRepoProvider().current();
    // The write goes to whichever repository is current when Create is pressed. The parent is
    // passed by id, and the range by its first and last number.
    const QFuture<void> write =
        repository->addLocationSeries(m_prefix->text().trimmed(), series->from, series->to, m_kind, m_parent.id);
    closeAfter(write, WriteAction::addLocations);
}

QFuture<QVariant> showSeriesDialog(QWidget *context, Providers &providers, const archive::Location &parent)
{
    // The dialog is created without a parent widget; showDialog is given `context` to place it.
    return showDialog(context, new LocationSeriesDialog(providers, parent));
}

} // namespace kelvara::ui::locations
