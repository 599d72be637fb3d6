#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QFuture>
#include <QList>
#include <QWidget>

#include "data/archive/archive_history.h"
#include "recognition/photo_batch_item.h"
#include "recognition/photo_recognition.h"
#include "ui/recognition/batch_item_editor.h"
#include "ui/recognition/camera.h"
#include "ui/recognition/photo_batch_rules.h"
#include "ui/recognition/photo_batch_status.h"
#include "ui/recognition/photo_split.h"
#include "ui/recognition/recognition_failure.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace kelvara {
class Providers;
}
namespace kelvara::l10n {
class AppLocalizations;
}

namespace kelvara::ui {
class ClampedLabel;
class ListTile;
class SegmentedSwitch;
class TopBar;
} // namespace kelvara::ui

namespace kelvara::ui::recognition {

class BatchItemEditor;
class LiveRecognitionCamera;
class PhotoBatchReview;
class PhotoBatchRowColumn;
class PhotoThumbnails;
class Viewfinder;

// "Continuous entry": many parts in a row from photos (the camera or several chosen files), each
// recognised photo becoming a lot or, opened for the wanted list, a wanted item. One at a time:
// every recognised photo is a draft checked and added (or skipped) before the next pending photo
// is taken up, with a log of the additions and "Undo last". Confirm at the end (the preference
// photoBatchReviewLater): every recognised photo goes into a queue that merges scans of the same
// lot; "Done" shows the review (PhotoBatchReview), whose checked rows are written in one undoable
// change once the photos still to recognise are in (or the user leaves them out). Photos are
// recognised strictly one after another, oldest first. Leaving with a queue or with photos still
// to recognise asks first, and so does closing the program's window. The camera screen and its
// drafts are photo_batch_page.cpp; the queue and its review photo_batch_review.cpp. UI thread.
class PhotoBatchPage : public QWidget
{
    Q_OBJECT
public:
    PhotoBatchPage(Providers &providers, std::optional<QString> locationId, bool wanted,
                   CameraSystem &cameras = cameraSystem(), QWidget *parent = nullptr);
    ~PhotoBatchPage() override;

    // --- the user's operations ---
    void pickPhotos();
    void retry();
    void addDraft();
    void nextDraft();
    void undoLast();
    void setReviewLater(bool reviewLater);
    void editQueued(const PhotoBatchItemPtr &item);
    void finish();
    void backToCamera();
    void locationForAll();
    // "Add selected": writes the checked entries, after the photos still to recognise.
    void confirmQueue();
    // Drops the photos still to recognise, and adds what "Add selected" waits for at once.
    void leaveOut();
    // The way back (top bar, Escape): from the review to the camera; off the page, asking first
    // while the queue holds entries or photos are still to recognise.
    void requestBack();

    // --- the state, for tests and screens ---
    bool isWanted() const { return m_wanted; }
    bool reviewLater() const;
    const QList<kelvara::recognition::RecognitionPhoto> &pending() const { return m_pending; }
    bool isRecognizing() const { return m_recognizing; }
    // The photos waiting and the one being recognised (unless left out).
    int photosToRecognize() const;
    const std::optional<RecognitionFailure> &error() const { return m_error; }
    bool notRecognized() const { return m_notRecognized; }
    const PhotoBatchItemPtr &draft() const { return m_draft; }
    bool draftTouched() const { return m_draftTouched; }
    const QList<PhotoBatchItemPtr> &queue() const { return m_queue; }
    const PhotoBatchExclusion &excluded() const { return m_excluded; }
    bool isReviewing() const { return m_reviewing; }
    bool isSaving() const { return m_saving; }
    // "Add selected" waits for the photos still to recognise.
    bool isAddWaiting() const { return m_addWaiting; }
    qint64 sessionPieces() const;
    const QString &condition() const { return m_condition; }
    const QList<int> &recentColorIds() const { return m_recentColorIds; }
    bool isPinned() const { return m_pinned; }
    bool isSideBySide() const { return m_split->isSideBySide(); }
    LiveRecognitionCamera *camera() const { return m_camera; }
    PhotoThumbnails *thumbnails() const { return m_thumbnails; }

    // --- the controls, for tests and screens ---
    TopBar *topBar() const { return m_topBar; }
    QToolButton *captureAction() const { return m_captureAction; }
    QToolButton *fileAction() const { return m_fileAction; }
    Viewfinder *viewfinder() const { return m_viewfinder; }
    QWidget *panel() const { return m_panel; }
    SegmentedSwitch *modeSwitch() const { return m_modeSwitch; }
    PhotoBatchStatus *status() const { return m_status; }
    ClampedLabel *failureLabel() const { return m_status->failureLabel(); }
    QPushButton *retryButton() const { return m_status->retryButton(); }
    QLabel *pendingLabel() const { return m_status->pendingLabel(); }
    QLabel *hintLabel() const { return m_hint; }
    QPushButton *waitingSkipButton() const { return m_waitingSkip; }
    QPushButton *skipButton() const { return m_skip; }
    QPushButton *addButton() const { return m_add; }
    BatchItemEditor *draftEditor() const { return m_editor; }
    QWidget *sessionBar() const { return m_sessionBar; }
    QLabel *sessionLabel() const { return m_sessionLabel; }
    QPushButton *undoButton() const { return m_undo; }
    QLabel *queueHint() const { return m_queueHint; }
    // The tiles of the queue's rows in the panel, newest first.
    QList<ListTile *> queueRows() const;
    QLabel *queueMissingLabel() const { return m_queueMissing; }
    QPushButton *finishButton() const { return m_finish; }
    QLabel *poweredByLabel() const { return m_poweredBy; }
    PhotoBatchReview *review() const { return m_review; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Addition
    {
        int colorId = 0;
        QString partNum;
        int quantity = 0;
        // What the archive's history recorded for it, so that "Undo last" never reaches another change.
        std::optional<archive::ArchiveChange> change;
    };

    // --- the camera screen and its drafts (photo_batch_page.cpp) ---
    QWidget *buildCameraScreen();
    QWidget *buildPanel();
    QWidget *buildQueueList();
    void retranslate();
    void refresh();
    void showDraftEditor();
    // What the editor of a draft or of a queue entry is given by the page: the mode, the recent
    // colours, the photos, and another candidate or colour followed by the page.
    BatchItemEditorOptions editorOptions(const PhotoBatchItemPtr &item);
    PhotoBatchPhotos photos() const;
    QFuture<void> onPhoto(const kelvara::recognition::RecognitionPhoto &photo);
    void processNextPending();
    void scheduleNextPending();
    // Marks the page saving and runs `write`; stock `items` pass the capacity check first, and a
    // "no" there ends the saving without a write.
    void saveChecked(const QList<PhotoBatchItemPtr> &items, const std::function<void()> &write);
    void writeDraft(const PhotoBatchItemPtr &draft);
    // Drops the photos still to recognise: the waiting ones, and the answer of the one in flight.
    void dropPhotosToRecognize();
    // True at once when leaving loses nothing; else true once the user chose to discard the queue
    // and the photos still to recognise (which are then dropped).
    QFuture<bool> confirmLeaving();
    kelvara::recognition::PhotoBatchQueries queries() const;
    const archive::ArchiveHistory *history() const;

    // --- the queue and its review (photo_batch_review.cpp) ---
    void refreshQueue();
    // After a photo was dealt with: "Add selected" goes on once no photo is left to recognise.
    void continueWaitingAdd();
    void writeQueue(const QList<PhotoBatchItemPtr> &taken, const QList<PhotoBatchItemPtr> &selected);

    Providers &m_providers;
    // Set once the page is in a window, and with each language.
    const l10n::AppLocalizations *m_texts = nullptr;
    const std::optional<QString> m_locationId;
    const bool m_wanted;

    QList<kelvara::recognition::RecognitionPhoto> m_pending;
    bool m_recognizing = false;
    // The answer of the photo being recognised goes nowhere (the photos were left out).
    bool m_dropInFlight = false;
    std::optional<RecognitionFailure> m_error;
    std::optional<kelvara::recognition::RecognitionPhoto> m_failedPhoto;
    bool m_notRecognized = false;
    PhotoBatchItemPtr m_draft;
    bool m_draftTouched = false;
    QList<PhotoBatchItemPtr> m_queue;
    bool m_reviewing = false;
    PhotoBatchExclusion m_excluded;
    bool m_addWaiting = false;
    QList<Addition> m_sessionLog;
    bool m_pinned;
    std::optional<QString> m_pinnedLocationId;
    QString m_condition;
    QList<int> m_recentColorIds;
    bool m_saving = false;

    LiveRecognitionCamera *m_camera;
    PhotoThumbnails *m_thumbnails;
    QStackedWidget *m_screens;
    TopBar *m_topBar;
    QToolButton *m_captureAction;
    QToolButton *m_fileAction;
    PhotoSplit *m_split;
    Viewfinder *m_viewfinder;
    QWidget *m_panel;
    SegmentedSwitch *m_modeSwitch;
    PhotoBatchStatus *m_status;
    QStackedWidget *m_area;
    QStackedWidget *m_draftArea;
    QLabel *m_hint;
    QPushButton *m_waitingSkip;
    QPushButton *m_skip;
    QPushButton *m_add;
    QScrollArea *m_editorScroll;
    BatchItemEditor *m_editor = nullptr;
    QWidget *m_sessionBar;
    QLabel *m_sessionLabel;
    QPushButton *m_undo;
    QLabel *m_queueHint;
    std::unique_ptr<PhotoBatchRowColumn> m_queueRows;
    QLabel *m_queueMissing;
    QPushButton *m_finish;
    QLabel *m_poweredBy;
    PhotoBatchReview *m_review;
};

} // namespace kelvara::ui::recognition
