/*
 * A dialog for creating a place, optionally under a parent, or editing an existing one. It covers
 * kind, name, code and notes, and for kinds that take them, three inner dimensions with an option
 * to give the same size to the sibling places siblingsFor finds. refresh recomputes visibility,
 * size validity, the Save state and the sibling text whenever the kind, a size field, the language
 * or the place tree changes. save checks the input again, builds the repository input for an add
 * or an update, and hands the write to closeAfter. showLocationEditor opens the dialog and returns
 * its result future.
 */
#include "ui/locations/location_editor_dialog.h"

#include <QBoxLayout>
#include <QtMath>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

#include "l10n/app_localizations.h"
#include "providers.h"
#include "ui/shared/character_filter.h"
#include "ui/shared/input_field.h"
#include "ui/shared/language.h"
#include "ui/shared/location_kinds.h"
#include "ui/theme/theme.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui::locations {

namespace {

// These are the content column's width and the spacing between its fields.
constexpr int kColumnWidth = 420;
constexpr int kFieldGap = 12;

QLineEdit *sizeEdit(QWidget *parent)
{
    // Each size field filters characters through isSizeCharacter and asks input methods for number
    // entry.
    auto *edit = new QLineEdit(parent);
    edit->setValidator(new CharacterFilter(isSizeCharacter, edit));
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return edit;
}

} // namespace

LocationEditorDialog::LocationEditorDialog(Providers &providers, const std::optional<archive::Location> &parent,
                                           const std::optional<archive::Location> &existing, QWidget *parentWidget)
    : WritingDialog(parentWidget)
    , m_providers(providers)
    , m_parent(parent)
    , m_existing(existing)
    , m_kind(initialKind(parent, existing))
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kFieldGap);

    // The line naming the parent exists only when a parent was given; refresh checks for it before
    // setting its text.
    if (m_parent) {
        m_inside = createLabel(TextRole::bodyMedium, ColorRole::onSurfaceVariant, content);
        column->addWidget(m_inside);
        // Adds 4 to the column's 12 of spacing, so the line stands 16 above the kind field.
        column->addSpacing(16 - kFieldGap);
    }

    m_kindField = new LocationKindDropdown(m_kind, content);
    column->addWidget(m_kindField);

    m_name = new QLineEdit(content);
    m_nameField = new InputField(m_name, QString(), content);
    column->addWidget(m_nameField);

    m_code = new QLineEdit(content);
    m_codeField = new InputField(m_code, QString(), content);
    column->addWidget(m_codeField);

    m_notes = new QPlainTextEdit(content);
    m_notes->setTabChangesFocus(true);
    // Room for two lines in the font the field gives it (the theme's style sheet would keep one).
    const int twoLines = 2 * QFontMetrics(Theme::current().text.font(TextRole::bodyLarge)).lineSpacing()
        + 2 * qCeil(m_notes->document()->documentMargin());
    m_notes->setStyleSheet(QStringLiteral("QPlainTextEdit { min-height: %1px; }").arg(twoLines));
    m_notesField = new InputField(m_notes, QString(), content);
    column->addWidget(m_notesField);

    m_sizeSection = new QWidget(content);
    auto *section = new QVBoxLayout(m_sizeSection);
    // A top margin of 8, added to the column's 12 of spacing, leaves 20 above the size heading.
    section->setContentsMargins(0, 20 - kFieldGap, 0, 0);
    section->setSpacing(8);
    m_sizeHeading = createLabel(TextRole::titleSmall, ColorRole::onSurface, m_sizeSection);
    section->addWidget(m_sizeHeading);
    auto *sizes = new QHBoxLayout;
    sizes->setSpacing(6);
    // A "×" label goes before every field but the first, giving width × depth × height.
    for (std::size_t i = 0; i < m_size.size(); ++i) {
        if (i > 0) {
            auto *times = createLabel(TextRole::bodyLarge, ColorRole::onSurfaceVariant, m_sizeSection);
            times->setText(QStringLiteral("×"));
            times->setWordWrap(false);
            sizes->addWidget(times);
        }
        m_size[i] = sizeEdit(m_sizeSection);
        m_sizeFields[i] = new InputField(m_size[i], QString(), m_sizeSection);
        // Three equal widths, whatever their labels.
        m_sizeFields[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        sizes->addWidget(m_sizeFields[i], 1);
    }
    section->addLayout(sizes);
    m_sizeHelp = createLabel(TextRole::bodySmall, ColorRole::onSurfaceVariant, m_sizeSection);
    section->addWidget(m_sizeHelp);
    // The box before its text; the text wraps (a check box's own text would not) and a click
    // on it toggles the box.
    m_sameSizeLine = new QWidget(m_sizeSection);
    auto *sameSize = new QHBoxLayout(m_sameSizeLine);
    sameSize->setContentsMargins(0, 0, 0, 0);
    sameSize->setSpacing(8);
    m_sameSize = new QCheckBox(m_sameSizeLine);
    sameSize->addWidget(m_sameSize, 0, Qt::AlignTop);
    m_sameSizeText = createLabel(TextRole::bodyMedium, ColorRole::onSurface, m_sameSizeLine);
    // The filter lets eventFilter toggle the box when the text is clicked.
    m_sameSizeText->installEventFilter(this);
    sameSize->addWidget(m_sameSizeText, 1);
    section->addWidget(m_sameSizeLine);
    column->addWidget(m_sizeSection);

    // When editing, the fields start from the stored values and the sizes are formatted back to
    // text. A new place starts with empty fields and with the kind from initialKind.
    if (m_existing) {
        m_name->setText(m_existing->name);
        m_code->setText(m_existing->code);
        m_notes->setPlainText(m_existing->notes);
        m_size[0]->setText(formatDimension(m_existing->innerWidth));
        m_size[1]->setText(formatDimension(m_existing->innerDepth));
        m_size[2]->setText(formatDimension(m_existing->innerHeight));
    }

    setContent(content);
    setContentWidth(kColumnWidth);
    // Cancel is added first, which is why the language handler can find it with
    // buttons().constFirst().
    addCancelButton(QString());
    m_save = addButton(QString(), ButtonKind::filled);
    connect(m_save, &QPushButton::clicked, this, &LocationEditorDialog::save);
    // Enter in the name saves, also while Save is disabled (save() checks the input itself).
    // Enter in the name saves even while the button is disabled, and then shows what is missing.
    connect(m_name, &QLineEdit::returnPressed, this, &LocationEditorDialog::save);
    keepEnterInField(m_name);
    for (QLineEdit *edit : m_size)
        connect(edit, &QLineEdit::textChanged, this, &LocationEditorDialog::refresh);
    // A new kind can show or hide the size section and change the sibling list, so refresh
    // follows.
    connect(m_kindField, &LocationKindDropdown::changed, this, [this](archive::LocationKind kind) {
        m_kind = kind;
        refresh();
    });
    // The siblings and the parent's name follow the places as they change.
    m_providers.locationTreeProvider().watch(this, [this] { refresh(); });
    m_name->setFocus();

    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) {
        // m_texts is set here; refresh skips its text updates until it is set.
        m_texts = &l;
        // The title depends on whether an existing place is being edited.
        setTitle(isEditing() ? l.editLocation() : l.newLocation());
        m_nameField->setLabel(l.name());
        m_codeField->setLabel(l.locationCode());
        m_codeField->setHelperText(l.locationCodeHelp());
        m_notesField->setLabel(l.notes());
        m_sizeHeading->setText(l.innerSize());
        m_sizeFields[0]->setLabel(l.innerWidth());
        m_sizeFields[1]->setLabel(l.innerDepth());
        m_sizeFields[2]->setLabel(l.innerHeight());
        m_sizeHelp->setText(l.innerSizeHelp());
        buttons().constFirst()->setText(l.cancel());
        m_save->setText(l.save());
        refresh();
    });
    // This sets the section's visibility and the Save state from the starting kind and sizes.
    refresh();
}

bool LocationEditorDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The toggle happens on release, so one click on the text toggles once. The event still goes
    // on to the base filter.
    if (watched == m_sameSizeText && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        m_sameSize->toggle();
    return WritingDialog::eventFilter(watched, event);
}

std::optional<QString> LocationEditorDialog::parentId() const
{
    // An edited place keeps its own parent; m_parent counts only for a new place.
    if (m_existing)
        return m_existing->parentId;
    if (m_parent)
        return m_parent->id;
    return std::nullopt;
}

QList<archive::Location> LocationEditorDialog::siblings() const
{
    // Passing the edited place's id keeps the place out of its own sibling list.
    const std::optional<QString> edited = m_existing ? std::optional(m_existing->id) : std::nullopt;
    return siblingsFor(m_providers.locationTreeProvider().value(), parentId(), m_kind, edited);
}

InnerSizeInput LocationEditorDialog::innerSize() const
{
    // The kind is passed along with the three texts, so the same texts can be valid for one kind
    // and invalid for another.
    return parseInnerSize(m_kind, m_size[0]->text(), m_size[1]->text(), m_size[2]->text());
}

QStringList LocationEditorDialog::sameSizeIds() const
{
    // Only while the size section is shown: a kind without dimensions must not clear the
    // dimensions of places the user cannot see in the dialog.
    QStringList ids;
    if (!takesInnerSize(m_kind) || !m_sameSize->isChecked())
        return ids;
    for (const archive::Location &sibling : siblings())
        ids.append(sibling.id);
    return ids;
}

void LocationEditorDialog::refresh()
{
    m_sizeSection->setVisible(takesInnerSize(m_kind));
    const InnerSizeInput size = innerSize();
    // An invalid size turns the help text to the error colour.
    setTextColor(m_sizeHelp, size.isValid() ? ColorRole::onSurfaceVariant : ColorRole::error);
    // Save also stays disabled while a write is running.
    m_save->setEnabled(size.isValid() && !isWriting());

    const archive::LocationTree *tree = m_providers.locationTreeProvider().value();
    // With no tree loaded there is no holding place, and the same-size option stays hidden.
    const archive::Location *holder = tree ? (*tree)[parentId()] : nullptr;
    const QList<archive::Location> besides = siblings();
    // The same-size line needs both siblings and a holding place to name.
    m_sameSizeLine->setVisible(!besides.isEmpty() && holder);
    if (!m_texts)
        return;
    if (m_inside)
        m_inside->setText(m_texts->insideLocation(m_parent->name));
    if (holder)
        m_sameSizeText->setText(m_texts->innerSizeSiblings(besides.size(), holder->name));
}

void LocationEditorDialog::save()
{
    // The name is trimmed, so a name of only spaces counts as empty.
    const QString name = m_name->text().trimmed();
    const InnerSizeInput size = innerSize();
    // Repeats refresh's checks and adds the empty-name check. Bad input, or a write still running,
    // returns without writing.
    if (isWriting() || name.isEmpty() || !size.isValid())
        return;
    const std::shared_ptr<archive::ArchiveRepository> repository = m_providers.archiveRepoProvider().current();
    QFuture<void> write;
    if (m_existing) {
        // An update sends the edited fields and sizes but no parent id.
        write = repository->updateLocation(m_existing->id, archive::LocationEdit{
                                                               .code = m_code->text().trimmed(),
                                                               .kind = m_kind,
                                                               .name = name,
                                                               .notes = m_notes->toPlainText().trimmed(),
                                                               .innerSize = size.value(),
                                                               .sameSizeIds = sameSizeIds(),
                                                           });
    } else {
        // The id that addLocation yields is dropped, so both branches give closeAfter a
        // QFuture<void>.
        write = repository
                    ->addLocation(archive::LocationInput{
                        .code = m_code->text().trimmed(),
                        .kind = m_kind,
                        .name = name,
                        .parentId = m_parent ? std::optional(m_parent->id) : std::nullopt,
                        .innerSize = size.value(),
                        .notes = m_notes->toPlainText().trimmed(),
                        .sameSizeIds = sameSizeIds(),
                    })
                    .then([](const QString &) {});
    }
    // The action kind passed along follows the same branch as the write.
    closeAfter(write, m_existing ? WriteAction::editLocation : WriteAction::addLocation);
}

QFuture<QVariant> showLocationEditor(QWidget *context, Providers &providers,
                                     const std::optional<archive::Location> &parent,
                                     const std::optional<archive::Location> &existing)
{
    // The dialog gets no parent widget of its own; showDialog receives the context separately.
    return showDialog(context, new LocationEditorDialog(providers, parent, existing));
}

} // namespace kelvara::ui::locations
