#pragma once

#include <optional>

#include <QFuture>
#include <QList>
#include <QMetaType>
#include <QString>

#include "data/archive/location_tree.h"
#include "data/catalog/catalog_repository.h"
#include "ui/shared/writing_dialog.h"

class QCheckBox;

namespace kelvara {
class Providers;
}

namespace kelvara::l10n {
class AppLocalizations;
}

namespace kelvara::ui {
class LocationDropdown;
class SegmentedSwitch;
} // namespace kelvara::ui

namespace kelvara::ui::sets {

// Where the parts of a set went and how many there were.
struct PartOutResult
{
    std::optional<QString> locationId;
    qint64 pieces = 0;
};

// "Add the parts of …": the inventory of a set taken apart, times the copies, into one place in
// one condition, with or without its spare pieces. The place starts where the set's parts
// already lie, when that is one place for all of them; else nothing is chosen and Add waits for
// a place or "No location". Add asks the capacity check first and then
// writes every lot in one undoable change; it stays disabled while that runs, so a second click
// adds nothing. A failed write shows its error and Add works again.
class PartOutDialog : public WritingDialog
{
    Q_OBJECT
public:
    // `parts` as the detail page loaded them (with or without the minifigures' parts).
    PartOutDialog(Providers &providers, const catalog::SetInfo &info, const QList<catalog::SetPart> &parts, int copies,
                  const archive::LocationTree &tree, QWidget *parent = nullptr);

    // The controls, for tests and screens.
    LocationDropdown *locationDropdown() const { return m_location; }
    SegmentedSwitch *conditionSwitch() const { return m_conditionSwitch; }
    // Hidden when the set has no spare pieces.
    QCheckBox *sparesBox() const { return m_spares; }
    QLabel *summaryLabel() const { return m_summary; }
    QPushButton *addPartsButton() const { return m_add; }
    bool isBusy() const { return isWriting(); }

protected:
    void refresh() override;

private:
    void retranslate(const l10n::AppLocalizations &l);
    void confirm();
    void startWhereThePartsLie();

    Providers &m_providers;
    catalog::SetInfo m_info;
    QList<catalog::SetPart> m_parts;
    int m_copies;
    QString m_condition;
    bool m_includeSpares = true;
    const l10n::AppLocalizations *m_texts = nullptr;

    LocationDropdown *m_location;
    SegmentedSwitch *m_conditionSwitch;
    QCheckBox *m_spares;
    QLabel *m_summary;
    QPushButton *m_cancel;
    QPushButton *m_add;
};

// Shows the part-out dialog over the window of `context`; the result once the parts were added,
// none when the dialog was closed without adding.
QFuture<std::optional<PartOutResult>> showPartOut(QWidget *context, Providers &providers,
                                                  const catalog::SetInfo &info,
                                                  const QList<catalog::SetPart> &parts, int copies,
                                                  const archive::LocationTree &tree);

} // namespace kelvara::ui::sets

Q_DECLARE_METATYPE(kelvara::ui::sets::PartOutResult)
