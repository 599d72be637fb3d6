#pragma once

#include <optional>

#include <QFuture>
#include <QList>
#include <QMetaType>

#include "ui/exchange/export_decisions.h"
#include "ui/shared/alert_dialog.h"

class QAbstractButton;
class QButtonGroup;
class QPushButton;

namespace kelvara::ui::exchange {

// What the wanted-list export dialog closes with: the form, and whether to save a file (else the
// text goes to the clipboard).
struct WantedExportChoice
{
    WantedFormat format = WantedFormat::brickLink;
    bool save = false;
};

// One choice among a few, each a label with its help below, one selected at a time: the body of
// both export dialogs.
class FormatChoices : public QWidget
{
    Q_OBJECT
public:
    explicit FormatChoices(QWidget *parent = nullptr);

    // A choice at the end; the first one added starts selected.
    void addChoice(const QString &label, const QString &help);
    void setTexts(int index, const QString &label, const QString &help);
    int selected() const;
    void select(int index);
    QList<QAbstractButton *> buttons() const;

private:
    QButtonGroup *m_group;
};

// Which format the lots go out in: BrickStore (selected at first), BrickLink XML, Rebrickable
// CSV. Closes with the ExchangeFormat (as an int) or nothing.
class ExportFormatDialog : public AlertDialog
{
    Q_OBJECT
public:
    static constexpr int kContentWidth = 480;
    // The formats in the order offered.
    static const QList<ExchangeFormat> formats;

    explicit ExportFormatDialog(qsizetype lots, QWidget *parent = nullptr);

    FormatChoices *choices() const { return m_choices; }
    QPushButton *exportButton() const { return m_export; }

private:
    FormatChoices *m_choices;
    QPushButton *m_export;
};

// The wanted list's form (BrickLink wanted list first, Rebrickable CSV) and where it goes: Save
// file… or Copy. Closes with a WantedExportChoice or nothing.
class WantedExportDialog : public AlertDialog
{
    Q_OBJECT
public:
    static constexpr int kContentWidth = 480;

    explicit WantedExportDialog(qsizetype rows, QWidget *parent = nullptr);

    FormatChoices *choices() const { return m_choices; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *copyButton() const { return m_copy; }

private:
    void close(bool save);

    FormatChoices *m_choices;
    QPushButton *m_save;
    QPushButton *m_copy;
};

// Shows the dialogs in the window of `context`; none when closed without a choice. Cancelled when
// `context` has gone by then.
QFuture<std::optional<ExchangeFormat>> askExportFormat(QWidget *context, qsizetype lots);
QFuture<std::optional<WantedExportChoice>> askWantedExport(QWidget *context, qsizetype rows);
// Asks before a BrickLink or BrickStore file is written whether to write it without the lots (or
// wanted rows) whose colour it cannot hold, and with those that will read back in another colour;
// true to write, which Enter answers. When none would be left, says so and answers false.
QFuture<bool> confirmWritingColors(QWidget *context, const ColorsQuestion &question);

} // namespace kelvara::ui::exchange

Q_DECLARE_METATYPE(kelvara::ui::exchange::WantedExportChoice)
