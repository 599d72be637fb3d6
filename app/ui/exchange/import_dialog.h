#pragma once

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include "data/archive/location_tree.h"
#include "data/exchange/exchange_formats.h"
#include "ui/exchange/import_decisions.h"
#include "ui/shared/writing_dialog.h"

class QCheckBox;
class QLabel;
class QPushButton;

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

namespace kelvara::ui::exchange {

// What the import dialog shows, all worked out before it opens: the file's lots and counts, the
// places and what the remarks match among them, and the part numbers the catalogue lacks.
struct ImportPreview
{
    QString fileName;
    ExchangeReadResult result;
    archive::LocationTree tree;
    RemarkMatches matches;
    QStringList unknownParts;
    UnknownCatalogColors unknownColors;
    // Where the lots go first: the wanted list or the inventory.
    bool toWanted = false;
};

// Matches the remarks against the places and finds the part numbers and colours among the lots that
// the catalogue lacks, given its answer for the part numbers and the ids of its colours. Plain
// values: runs off the UI thread.
ImportPreview makeImportPreview(const QString &fileName, const ExchangeReadResult &result,
                                const archive::LocationTree &tree,
                                const QHash<QString, catalog::CatalogPart> &knownParts, const QSet<int> &knownColors,
                                bool toWanted);

// What a file holds and where it goes: the summary, what will be left out, the choice between
// the inventory and the wanted list and, for the inventory, the places and the condition of
// lots whose file does not say. Import writes everything as one change (after the capacity
// check for the inventory) and closes the dialog; a failed write keeps it open and shows why.
class ImportDialog : public WritingDialog
{
    Q_OBJECT
public:
    static constexpr int kContentWidth = 480;

    ImportDialog(Providers &providers, ImportPreview preview, QWidget *parent = nullptr);

    bool toWanted() const { return m_preview.toWanted; }
    void setToWanted(bool toWanted);
    InventoryChoices inventoryChoices() const;

    // Writes when there is something to write and no write is running; else does nothing.
    void import();

    // The controls, for tests and screens.
    QLabel *summaryLabel() const { return m_summary; }
    QStringList noticeTexts() const;
    SegmentedSwitch *destinationSwitch() const { return m_destination; }
    QCheckBox *fileLocationsBox() const { return m_useFileLocations; }
    QLabel *fileLocationsLine() const { return m_fileLocationsLine; }
    LocationDropdown *placeField() const { return m_place; }
    SegmentedSwitch *conditionSwitch() const { return m_condition; }
    QPushButton *importButton() const { return m_import; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private Q_SLOTS:
    void fitTitle();

private:
    QWidget *makeNotices();
    QWidget *makeDestination();
    QWidget *makeInventoryChoices();
    void applyTexts(const l10n::AppLocalizations &l);
    void refresh() override;

    Providers &m_providers;
    ImportPreview m_preview;
    // The texts of the window's language; null until the dialog is in a window.
    const l10n::AppLocalizations *m_texts = nullptr;

    QLabel *m_summary;
    QList<QLabel *> m_notices;
    QWidget *m_destinationBlock = nullptr;
    SegmentedSwitch *m_destination = nullptr;
    QLabel *m_destinationLabel = nullptr;
    QWidget *m_inventoryBlock = nullptr;
    QWidget *m_fileLocations = nullptr;
    QCheckBox *m_useFileLocations = nullptr;
    QLabel *m_fileLocationsTitle = nullptr;
    QLabel *m_fileLocationsLine = nullptr;
    LocationDropdown *m_place = nullptr;
    QWidget *m_conditionBlock = nullptr;
    QLabel *m_conditionLabel = nullptr;
    SegmentedSwitch *m_condition = nullptr;
    QPushButton *m_import;
};

} // namespace kelvara::ui::exchange
