/*
 * Builds the export dialogs and the question asked before colours are written. FormatChoices
 * stacks FormatChoice rows whose radios share one QButtonGroup, with each radio's id equal to its
 * insertion index. Both dialogs add their choices with empty texts and fill every text in an
 * onLanguageChanged callback. ExportFormatDialog closes with an ExchangeFormat as an int, and
 * WantedExportDialog closes with a WantedExportChoice in a QVariant. The ask functions turn the
 * dialog's QVariant answer into an optional, which is empty when the answer is invalid.
 */
#include "ui/exchange/export_dialogs.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

#include "l10n/app_localizations.h"
#include "ui/shared/language.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui::exchange {

namespace {

constexpr int kChoiceGap = 12;
constexpr int kCopyIcon = 18;
// The question before writing without some lots: wide enough for the examples on few lines.
constexpr int kUnwritableWidth = 440;

// One choice: its radio button before a label and a help line; a click anywhere on it selects it.
class FormatChoice : public QWidget
{
public:
    // The whole row acts as one control: the radio sits on the left and the label and help sit in
    // a column beside it.
    explicit FormatChoice(QWidget *parent)
        : QWidget(parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        radio = new QRadioButton(this);
        // Top-aligned so the radio stays level with the label when the help line wraps under it.
        row->addWidget(radio, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        label = createLabel(TextRole::bodyLarge, ColorRole::onSurface, this);
        help = createLabel(TextRole::bodySmall, ColorRole::onSurfaceVariant, this);
        texts->addWidget(label);
        texts->addWidget(help);
        // Stretch 1 lets the texts take all the width the radio leaves.
        row->addLayout(texts, 1);
        // The hand cursor shows that the whole row, not only the radio, is clickable.
        setCursor(Qt::PointingHandCursor);
    }

    // These are public because FormatChoices::setTexts reaches the labels through the radio's
    // parent row.
    QRadioButton *radio;
    QLabel *label;
    QLabel *help;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Only a left release that ends inside the row counts, so a press dragged off the row
        // selects nothing. click() goes through the button group, so the previous choice is
        // unchecked as with a real click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            radio->click();
    }
};

// Maps an invalid QVariant (closed without an answer) to nullopt, and otherwise reads the answer
// back as T.
template<class T>
QFuture<std::optional<T>> answerOf(QWidget *context, Dialog *dialog)
{
    return showDialog(context, dialog).then([](const QVariant &answer) {
        return answer.isValid() ? std::optional(answer.value<T>()) : std::nullopt;
    });
}

} // namespace

// --- choices ---

FormatChoices::FormatChoices(QWidget *parent)
    : QWidget(parent)
    , m_group(new QButtonGroup(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kChoiceGap);
}

// Appends a row. Its id is the number of buttons already in the group, so ids run 0, 1, 2 in the
// order of the calls; for example, the third call gets id 2.
void FormatChoices::addChoice(const QString &label, const QString &help)
{
    auto *choice = new FormatChoice(this);
    const int index = int(m_group->buttons().size());
    m_group->addButton(choice->radio, index);
    // Only id 0 starts checked, so a choice is selected from the first call on.
    choice->radio->setChecked(index == 0);
    layout()->addWidget(choice);
    setTexts(index, label, help);
}

void FormatChoices::setTexts(int index, const QString &label, const QString &help)
{
    // An unknown index gives no button, and the call does nothing.
    QAbstractButton *radio = m_group->button(index);
    if (!radio)
        return;
    // This cast holds because every radio in the group is created by a FormatChoice and parented
    // to it in addChoice.
    auto *choice = static_cast<FormatChoice *>(radio->parentWidget());
    choice->label->setText(label);
    choice->help->setText(help);
    // The radio carries no text of its own, so the label also serves as its accessible name.
    radio->setAccessibleName(label);
}

int FormatChoices::selected() const
{
    // Returns -1 only when no choice has been added, because addChoice checks the first one.
    return m_group->checkedId();
}

void FormatChoices::select(int index)
{
    // An unknown index is ignored. Checking a radio unchecks the previous one through the
    // exclusive group.
    if (QAbstractButton *radio = m_group->button(index))
        radio->setChecked(true);
}

QList<QAbstractButton *> FormatChoices::buttons() const
{
    return m_group->buttons();
}

// --- lots ---

const QList<ExchangeFormat> ExportFormatDialog::formats = {ExchangeFormat::brickStore, ExchangeFormat::brickLinkXml,
                                                           ExchangeFormat::rebrickableCsv};

// Adds one empty choice per entry of formats, so choice i stands for formats.at(i).
ExportFormatDialog::ExportFormatDialog(qsizetype lots, QWidget *parent)
    : AlertDialog(parent)
    , m_choices(new FormatChoices)
{
    for (qsizetype i = 0; i < formats.size(); ++i)
        m_choices->addChoice(QString(), QString());
    setIcon(QStringLiteral("upload"));
    setContent(m_choices);
    setContentWidth(kContentWidth);
    addCancelButton(QString());
    m_export = addButton(QString(), ButtonKind::filled);
    connect(m_export, &QPushButton::clicked, this,
            [this] { done(int(formats.value(m_choices->selected(), ExchangeFormat::brickStore))); });
    // lots is captured by value for the plural title. The callback rewrites every text of the
    // dialog for the new language.
    onLanguageChanged(this, [this, lots](const l10n::AppLocalizations &l) {
        setTitle(l.exportTitle(lots));
        for (qsizetype i = 0; i < formats.size(); ++i)
            m_choices->setTexts(int(i), exchangeFormatLabel(l, formats.at(i)), exchangeFormatHelp(l, formats.at(i)));
        // The first button is taken to be the cancel button, since it is added before Export.
        buttons().constFirst()->setText(l.cancel());
        m_export->setText(l.export_());
    });
}

// --- wanted list ---

WantedExportDialog::WantedExportDialog(qsizetype rows, QWidget *parent)
    : AlertDialog(parent)
    , m_choices(new FormatChoices)
{
    // The ids 0 and 1 must equal int(WantedFormat::brickLink) and int(WantedFormat::rebrickable),
    // because the language callback addresses the rows by those values.
    m_choices->addChoice(QString(), QString());
    m_choices->addChoice(QString(), QString());
    setIcon(QStringLiteral("upload"));
    setContent(m_choices);
    setContentWidth(kContentWidth);
    addCancelButton(QString());
    m_save = addButton(QString(), ButtonKind::outlined);
    m_copy = addButton(QString(), ButtonKind::filled);
    m_copy->setIcon(icon(QStringLiteral("content_copy")));
    m_copy->setIconSize({kCopyIcon, kCopyIcon});
    // Both buttons end the dialog through close(), differing only in whether a file is saved.
    connect(m_save, &QPushButton::clicked, this, [this] { close(true); });
    connect(m_copy, &QPushButton::clicked, this, [this] { close(false); });
    onLanguageChanged(this, [this, rows](const l10n::AppLocalizations &l) {
        setTitle(l.wantedExportTitle(rows));
        m_choices->setTexts(int(WantedFormat::brickLink), l.exchangeFormatBrickLink(), l.wantedExportBrickLinkHelp());
        m_choices->setTexts(int(WantedFormat::rebrickable), l.exchangeFormatRebrickable(),
                            l.wantedExportRebrickableHelp());
        buttons().constFirst()->setText(l.cancel());
        m_save->setText(l.saveFileButton());
        m_copy->setText(l.copyAction());
    });
}

void WantedExportDialog::close(bool save)
{
    // Any id other than Rebrickable's, including -1, gives BrickLink.
    const WantedFormat format =
        m_choices->selected() == int(WantedFormat::rebrickable) ? WantedFormat::rebrickable : WantedFormat::brickLink;
    // WantedExportChoice is registered with Q_DECLARE_METATYPE, so it can travel in the QVariant
    // that answerOf reads back.
    done(QVariant::fromValue(WantedExportChoice{format, save}));
}

QFuture<std::optional<ExchangeFormat>> askExportFormat(QWidget *context, qsizetype lots)
{
    // The dialog closes with done(int), so the answer is read with toInt() and cast back to
    // ExchangeFormat.
    return showDialog(context, new ExportFormatDialog(lots)).then([](const QVariant &answer) {
        return answer.isValid() ? std::optional(ExchangeFormat(answer.toInt())) : std::nullopt;
    });
}

QFuture<std::optional<WantedExportChoice>> askWantedExport(QWidget *context, qsizetype rows)
{
    return answerOf<WantedExportChoice>(context, new WantedExportDialog(rows));
}

QFuture<bool> confirmWritingColors(QWidget *context, const ColorsQuestion &question)
{
    // When nothing would be written, only a notice with a Close button is shown. Its answer is
    // ignored and the result is always false.
    if (!question.writesSomething) {
        auto *notice = new AlertDialog;
        notice->setIcon(QStringLiteral("warning"));
        notice->setTitle(question.title);
        notice->setMessage(question.message);
        notice->setContentWidth(kUnwritableWidth);
        notice->addCancelButton(l10n::AppLocalizations::of(context).closeAction());
        return showDialog(context, notice).then([](const QVariant &) { return false; });
    }
    // Writing without some lots, or with other colours, destroys nothing: Enter writes.
    return confirm(context, {.icon = QStringLiteral("warning"),
                             .title = question.title,
                             .message = question.message,
                             .contentWidth = kUnwritableWidth,
                             .confirmLabel = question.confirmLabel,
                             .enterConfirms = true});
}

} // namespace kelvara::ui::exchange
