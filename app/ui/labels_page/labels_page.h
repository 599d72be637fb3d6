#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QFuture>
#include <QPdfView>
#include <QSet>
#include <QString>
#include <QWidget>

#include "data/archive/archive_records.h"
#include "labels/labels_pdf.h"
#include "ui/labels_page/labels_rules.h"

class QBuffer;
class QLabel;
class QPdfDocument;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace kelvara {
class Providers;
}

namespace kelvara::ui {
class EmptyState;
class QueryFailure;
class TopBar;
} // namespace kelvara::ui

namespace kelvara::ui::labels_page {

class LabelOptions;

// The pages of a labels document one under the other, each as wide as the view allows up to
// 720 (a roll's label also no taller than the view), on the theme's highest surface container;
// no controls of its own.
class LabelsPreview : public QPdfView
{
    Q_OBJECT
public:
    static constexpr int maxPageWidth = 720;

    explicit LabelsPreview(QWidget *parent = nullptr);
    ~LabelsPreview() override;

    // Shows the document (the bytes stay with the view); null shows nothing. `roll`: each page
    // is one label of a roll, shown whole.
    void showDocument(const QByteArray &pdf, bool roll = false);
    const QByteArray &bytes() const { return m_bytes; }

Q_SIGNALS:
    // A new document is loaded and about to be painted.
    void documentShown();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitPages();

    QByteArray m_bytes;
    bool m_roll = false;
    QBuffer *m_buffer = nullptr;
    QPdfDocument *m_document = nullptr;
};

// A labels document and what it was painted from (to paint it again on a printer).
struct BuiltLabels
{
    std::shared_ptr<const labels::LabelsPdfInput> input;
    QByteArray pdf;
};

// "Labels": the places to label (every place, or one place with or without the places inside),
// the label options beside a live preview of the PDF, and printing or saving it. The PDF is
// built anew only when something that goes into it changes; an older build's result is dropped.
class LabelsPage : public QWidget
{
    Q_OBJECT
public:
    // From this width the options stand beside the preview; narrower they are two tabs.
    static constexpr int wideWidth = 900;
    static constexpr int optionsWidth = 400;

    // `locationId`: the place the page is for; none for every place.
    LabelsPage(Providers &providers, std::optional<QString> locationId, QWidget *parent = nullptr);

    // The state, for tests, screens and benchmarks.
    int buildCount() const { return m_buildCount; }
    bool isReady() const { return m_ready; }
    bool isLoading() const;
    // The build of the document shown or coming; invalid when not ready.
    QFuture<BuiltLabels> currentBuild() const { return m_build; }
    QList<archive::Location> selectedPlaces() const { return m_selected; }
    QString fileName() const;
    LabelOptions *options() const { return m_options; }
    LabelsPreview *preview() const { return m_preview; }
    // What the preview area shows now: the document, an empty state, the error or the loading.
    QWidget *currentPreview() const;
    EmptyState *noneState() const { return m_none; }
    EmptyState *invalidState() const { return m_invalid; }
    QLabel *previewError() const { return m_error; }
    QToolButton *saveButton() const { return m_save; }
    QPushButton *printButton() const { return m_print; }
    QTabBar *tabs() const { return m_tabs; }
    TopBar *topBar() const { return m_topBar; }

    // Save PDF: the save dialog, then the document into the chosen file.
    void save();
    // Print: the print dialog, then the pages on the chosen printer.
    void print();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void scheduleRefresh();
    void refresh();
    void arrange();
    void startBuild(const BuildInputs &inputs);
    void showBuilt(quint64 generation, QFuture<BuiltLabels> built);
    // Calls `use` with the newest document once it is built: a build that a newer one replaced
    // while it ran hands on to that one. A failed build, or a page that has nothing to build
    // any more, says so in the window.
    void whenBuilt(std::function<void(const BuiltLabels &)> use);
    void writePdf(const QString &path);
    void updateSettings(const labels::LabelSettings &settings);

    Providers &m_providers;
    const std::optional<QString> m_locationId;

    // The page's own choices, lost when it closes.
    std::optional<bool> m_subtree;
    QSet<archive::LocationKind> m_excluded;
    int m_startPosition = 0;

    QList<archive::Location> m_selected;
    bool m_ready = false;
    std::optional<BuildInputs> m_lastInputs;
    QFuture<BuiltLabels> m_build;
    quint64 m_generation = 0;
    int m_buildCount = 0;
    bool m_refreshScheduled = false;
    bool m_watchingRows = false;
    std::optional<bool> m_wide;

    TopBar *m_topBar;
    QToolButton *m_save;
    QPushButton *m_print;
    QStackedWidget *m_body;
    QWidget *m_loading;
    QLabel *m_loadError;
    QueryFailure *m_loadFailure;
    QWidget *m_content;
    QTabBar *m_tabs;
    LabelOptions *m_options;
    QWidget *m_divider;
    QStackedWidget *m_previewArea;
    QWidget *m_previewLoading;
    LabelsPreview *m_preview;
    EmptyState *m_none;
    EmptyState *m_invalid;
    QLabel *m_error;
};

} // namespace kelvara::ui::labels_page
