#pragma once

#include <optional>

#include <QFuture>
#include <QImage>
#include <QList>
#include <QWidget>

#include "data/catalog/part_search.h"
#include "recognition/photo_recognition.h"
#include "ui/recognition/camera.h"
#include "ui/recognition/photo_split.h"
#include "ui/recognition/photo_thumbnail.h"
#include "ui/recognition/recognition_failure.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace kelvara {
class Providers;
}

namespace kelvara::ui {
class ColorDot;
class ListTile;
class TopBar;
} // namespace kelvara::ui

namespace kelvara::ui::recognition {

class LiveRecognitionCamera;
class Viewfinder;

// A row of a recognised part, as the page's results and the batch editor's candidate sheet show
// it: the service's picture at 48, the name on one line cut with an ellipsis, `subtitle` below,
// and the score as a percentage at the end (its label is named "percent"), followed by a check
// mark on the `chosen` row.
ListTile *candidateTile(const kelvara::recognition::RecognitionCandidate &candidate, const QString &subtitle,
                        bool chosen = false);

// The view of one recognition: a progress indicator with "Recognizing…" while it runs; "Recognition
// failed: …" with Retry when it failed; else the likely colour, "Tap the right part:" and a row
// per candidate (only those the catalogue holds react), or "No part recognized…".
class RecognitionView : public QWidget
{
    Q_OBJECT
public:
    enum class State { running, failed, done };

    explicit RecognitionView(Providers &providers, QWidget *parent = nullptr);

    void showRunning();
    void showFailure(const RecognitionFailure &failure);
    void showResults(const kelvara::recognition::PhotoRecognition &recognition);

    // The state, for tests and screens.
    State state() const { return m_state; }
    QLabel *failureLabel() const { return m_failure; }
    QPushButton *retryButton() const { return m_retry; }
    // Shown only when the catalogue colours hold the likely colour.
    QWidget *colorLine() const { return m_colorLine; }
    QLabel *colorLabel() const { return m_colorText; }
    QLabel *pickHint() const { return m_pickHint; }
    QLabel *noMatchLabel() const { return m_noMatch; }
    const QList<ListTile *> &rows() const { return m_rows; }

Q_SIGNALS:
    void retryRequested();
    // A row of a catalogue part was tapped.
    void partPicked(const kelvara::catalog::PartSearchResult &part);

private:
    void showColor();
    void retranslate();

    Providers &m_providers;
    State m_state = State::running;
    std::optional<kelvara::recognition::PhotoRecognition> m_recognition;
    RecognitionFailure m_error;
    QStackedWidget *m_pages;
    QLabel *m_running;
    QLabel *m_failure;
    QPushButton *m_retry;
    QWidget *m_colorLine;
    ColorDot *m_colorDot;
    QLabel *m_colorText;
    QLabel *m_pickHint;
    QScrollArea *m_list;
    QWidget *m_rowBox;
    QVBoxLayout *m_rowLayout;
    QLabel *m_noMatch;
    QList<ListTile *> m_rows;
};

// "Recognize from photo": the viewfinder and a panel with Capture now and Choose a file, then the
// last photo and its recognition. A tap on a recognised catalogue part leaves the page with it
// (partPicked first). At most one photo is in flight: capture, file and Retry do nothing
// meanwhile. Side by side from 700 wide (the panel 400 wide), else the viewfinder above the panel.
class PhotoRecognitionPage : public QWidget
{
    Q_OBJECT
public:
    explicit PhotoRecognitionPage(Providers &providers, CameraSystem &cameras = cameraSystem(),
                                  QWidget *parent = nullptr);

    // Chooses an image file and recognises it, unless a photo is in flight.
    void pickFile();
    // Recognises the last photo again.
    void retry();

    // The state and controls, for tests and screens.
    LiveRecognitionCamera *camera() const { return m_camera; }
    const std::optional<kelvara::recognition::RecognitionPhoto> &lastPhoto() const { return m_lastPhoto; }
    bool isSideBySide() const { return m_split->isSideBySide(); }
    TopBar *topBar() const { return m_topBar; }
    Viewfinder *viewfinder() const { return m_viewfinder; }
    QWidget *panel() const { return m_panel; }
    QPushButton *captureButton() const { return m_capture; }
    QPushButton *fileButton() const { return m_file; }
    QLabel *hintLabel() const { return m_hint; }
    PhotoThumbnail *thumbnail() const { return m_thumbnail; }
    RecognitionView *recognitionView() const { return m_recognition; }
    QLabel *poweredByLabel() const { return m_poweredBy; }

Q_SIGNALS:
    // The user tapped this part; the page is left right after.
    void partPicked(const kelvara::catalog::PartSearchResult &part);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildPanel();
    QFuture<void> recognize(const kelvara::recognition::RecognitionPhoto &photo);
    void refresh();

    Providers &m_providers;
    std::optional<kelvara::recognition::RecognitionPhoto> m_lastPhoto;
    // Raised by every photo: only the last one's answer is shown.
    int m_photoNumber = 0;

    LiveRecognitionCamera *m_camera;
    TopBar *m_topBar;
    PhotoSplit *m_split;
    Viewfinder *m_viewfinder;
    QWidget *m_panel;
    QPushButton *m_capture;
    QPushButton *m_file;
    QStackedWidget *m_state;
    QLabel *m_hint;
    PhotoThumbnail *m_thumbnail;
    RecognitionView *m_recognition;
    QLabel *m_poweredBy;
};

// A part from a photo: the consent, then the recognition page on top of `context`'s; the part
// tapped there, with the likely colour. None when the consent is refused, `context` has gone
// meanwhile or the page is left without a part.
QFuture<std::optional<catalog::PartSearchResult>> recognizePartFromPhoto(QWidget *context, Providers &providers);

} // namespace kelvara::ui::recognition
