#pragma once

#include <functional>
#include <optional>

#include <QFuture>
#include <QList>
#include <QWidget>

#include "data/archive/archive_history.h"
#include "recognition/photo_batch_item.h"
#include "recognition/photo_recognition.h"
#include "ui/recognition/camera.h"
#include "ui/recognition/photo_batch_rules.h"
#include "ui/recognition/photo_split.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace kelvara {
class Providers;
}
namespace kelvara::l10n {
class AppLocalizations;
}

namespace kelvara::ui {
class ClampedLabel;
class ListTile;
class TopBar;
class SegmentedSwitch;
} // namespace kelvara::ui

namespace kelvara::ui::recognition {

class BatchItemEditor;
class LiveRecognitionCamera;
class Viewfinder;

// "Continuous entry": many parts in a row from photos (the camera or several chosen files), each
// recognised photo becoming a lot or, opened for the wanted list, a wanted item. One at a time:
// every recognised photo is a draft checked and added (or skipped) before the next pending photo
// is taken up, with a log of the additions and "Undo last". Confirm at the end (the preference
// photoBatchReviewLater): every recognised photo goes into a queue that merges scans of the same
// lot; "Done" shows the review, whose checked rows are written in one undoable change. Photos are
// recognised strictly one after another, oldest first. Leaving with a queue asks first. UI thread.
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
    void confirmQueue();
    // The way back (top bar, Escape): from the review to the camera; off the page, asking first
    // while the queue holds entries.
    void requestBack();

    // --- the state, for tests and screens ---
    bool isWanted() const { return m_wanted; }
    bool reviewLater() const;
    const QList<kelvara::recognition::RecognitionPhoto> &pending() const { return m_pending; }
    bool isRecognizing() const { return m_recognizing; }
    const std::optional<QString> &error() const { return m_error; }
    bool notRecognized() const { return m_notRecognized; }
    const PhotoBatchItemPtr &draft() const { return m_draft; }
    bool draftTouched() const { return m_draftTouched; }
    const QList<PhotoBatchItemPtr> &queue() const { return m_queue; }
    const PhotoBatchExclusion &excluded() const { return m_excluded; }
    bool isReviewing() const { return m_reviewing; }
    bool isSaving() const { return m_saving; }
    qint64 sessionPieces() const;
    const QString &condition() const { return m_condition; }
    const QList<int> &recentColorIds() const { return m_recentColorIds; }
    bool isPinned() const { return m_pinned; }
    bool isSideBySide() const { return m_split->isSideBySide(); }
    LiveRecognitionCamera *camera() const { return m_camera; }

    // --- the controls, for tests and screens ---
    TopBar *topBar() const { return m_topBar; }
    QToolButton *captureAction() const { return m_captureAction; }
    QToolButton *fileAction() const { return m_fileAction; }
    Viewfinder *viewfinder() const { return m_viewfinder; }
    QWidget *panel() const { return m_panel; }
    SegmentedSwitch *modeSwitch() const { return m_modeSwitch; }
    QWidget *recognizingLine() const { return m_recognizingLine; }
    ClampedLabel *failureLabel() const { return m_failure; }
    QPushButton *retryButton() const { return m_retry; }
    QWidget *notRecognizedLine() const { return m_notRecognizedLine; }
    QLabel *pendingLabel() const { return m_pendingLabel; }
    QLabel *hintLabel() const { return m_hint; }
    QPushButton *waitingSkipButton() const { return m_waitingSkip; }
    QPushButton *skipButton() const { return m_skip; }
    QPushButton *addButton() const { return m_add; }
    BatchItemEditor *draftEditor() const { return m_editor; }
    QWidget *sessionBar() const { return m_sessionBar; }
    QLabel *sessionLabel() const { return m_sessionLabel; }
    QPushButton *undoButton() const { return m_undo; }
    QLabel *queueHint() const { return m_queueHint; }
    // The queue rows (in the panel) and the review rows, newest first.
    const QList<ListTile *> &queueRows() const { return m_queueTiles; }
    QLabel *queueMissingLabel() const { return m_queueMissing; }
    QPushButton *finishButton() const { return m_finish; }
    QLabel *poweredByLabel() const { return m_poweredBy; }
    QWidget *reviewScreen() const { return m_review; }
    TopBar *reviewTopBar() const { return m_reviewBar; }
    QCheckBox *selectAllBox() const { return m_selectAll; }
    QLabel *selectedCountLabel() const { return m_selectedCount; }
    QPushButton *locationForAllButton() const { return m_locationForAll; }
    const QList<ListTile *> &reviewRows() const { return m_reviewTiles; }
    QList<QCheckBox *> reviewChecks() const;
    QLabel *reviewEmptyLabel() const { return m_reviewEmpty; }
    QLabel *reviewMissingLabel() const { return m_reviewMissing; }
    QPushButton *backToCameraButton() const { return m_backToCamera; }
    QPushButton *addSelectedButton() const { return m_addSelected; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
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

    QWidget *buildCameraScreen();
    QWidget *buildPanel();
    QWidget *buildReviewScreen();
    void retranslate();
    void refresh();
    void refreshRows();
    void showDraftEditor();
    QWidget *rowLine(const PhotoBatchItemPtr &item, int maxLines, bool errorTint);

    QFuture<void> onPhoto(const kelvara::recognition::RecognitionPhoto &photo);
    void processNextPending();
    void scheduleNextPending();
    // Marks the page saving and runs `write`; stock `items` pass the capacity check first, and a
    // "no" there ends the saving without a write.
    void saveChecked(const QList<PhotoBatchItemPtr> &items, const std::function<void()> &write);
    void writeDraft(const PhotoBatchItemPtr &draft);
    void writeQueue(const QList<PhotoBatchItemPtr> &selected);
    kelvara::recognition::PhotoBatchQueries queries() const;
    const archive::ArchiveHistory *history() const;

    Providers &m_providers;
    // Set once the page is in a window, and with each language.
    const l10n::AppLocalizations *m_texts = nullptr;
    const std::optional<QString> m_locationId;
    const bool m_wanted;

    QList<kelvara::recognition::RecognitionPhoto> m_pending;
    bool m_recognizing = false;
    std::optional<QString> m_error;
    std::optional<kelvara::recognition::RecognitionPhoto> m_failedPhoto;
    bool m_notRecognized = false;
    PhotoBatchItemPtr m_draft;
    bool m_draftTouched = false;
    QList<PhotoBatchItemPtr> m_queue;
    bool m_reviewing = false;
    PhotoBatchExclusion m_excluded;
    QList<Addition> m_sessionLog;
    bool m_pinned;
    std::optional<QString> m_pinnedLocationId;
    QString m_condition;
    QList<int> m_recentColorIds;
    bool m_saving = false;
    // What the shown rows were made from: they are made again only when it changes.
    QList<QVariant> m_rowsBasis;

    LiveRecognitionCamera *m_camera;
    QStackedWidget *m_screens;
    TopBar *m_topBar;
    QToolButton *m_captureAction;
    QToolButton *m_fileAction;
    PhotoSplit *m_split;
    Viewfinder *m_viewfinder;
    QWidget *m_panel;
    SegmentedSwitch *m_modeSwitch;
    QWidget *m_recognizingLine;
    QLabel *m_recognizingText;
    QWidget *m_failureLine;
    ClampedLabel *m_failure;
    QPushButton *m_retry;
    QWidget *m_notRecognizedLine;
    QLabel *m_notRecognizedText;
    QLabel *m_pendingLabel;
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
    QScrollArea *m_queueScroll;
    QVBoxLayout *m_queueLayout;
    QList<QWidget *> m_queueRows;
    QList<ListTile *> m_queueTiles;
    QLabel *m_queueMissing;
    QPushButton *m_finish;
    QLabel *m_poweredBy;

    QWidget *m_review;
    TopBar *m_reviewBar;
    QLabel *m_reviewHint;
    QCheckBox *m_selectAll;
    QLabel *m_selectedCount;
    QPushButton *m_locationForAll;
    QScrollArea *m_reviewScroll;
    QVBoxLayout *m_reviewLayout;
    QList<QWidget *> m_reviewRows;
    QList<ListTile *> m_reviewTiles;
    QList<QCheckBox *> m_reviewChecks;
    QLabel *m_reviewEmpty;
    QLabel *m_reviewMissing;
    QPushButton *m_backToCamera;
    QPushButton *m_addSelected;
};

} // namespace kelvara::ui::recognition
