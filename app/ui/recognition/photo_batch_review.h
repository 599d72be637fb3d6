#pragma once

#include <memory>

#include <QList>
#include <QWidget>

#include "recognition/photo_batch_item.h"
#include "ui/recognition/photo_batch_rules.h"
#include "ui/recognition/photo_batch_status.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace kelvara {
class Providers;
}
namespace kelvara::l10n {
class AppLocalizations;
}
namespace kelvara::ui {
class TopBar;
}

namespace kelvara::ui::recognition {

class PhotoBatchReviewRow;
class PhotoBatchRowColumn;
class PhotoThumbnails;

// The review at the end of the photo batch: the queue with a check box per entry, the count of
// the checked ones, the place for all of them, the photos still to recognise, and the buttons back
// to the camera and to add the checked entries. It shows what the page holds and tells the page
// what the user asks; a row is drawn again only when its entry changed.
class PhotoBatchReview : public QWidget
{
    Q_OBJECT
public:
    PhotoBatchReview(Providers &providers, PhotoThumbnails &thumbnails, bool wanted, QWidget *parent = nullptr);
    ~PhotoBatchReview() override;

    void retranslate(const l10n::AppLocalizations &l);
    // The queue with its check marks, the photos to come, whether a write is under way and
    // whether "Add selected" waits for the photos.
    void showQueue(const l10n::AppLocalizations &l, const QList<PhotoBatchItemPtr> &queue,
                   const PhotoBatchExclusion &excluded, const PhotoBatchPhotos &photos, bool saving, bool waiting);

    TopBar *topBar() const { return m_bar; }
    QCheckBox *selectAllBox() const { return m_selectAll; }
    QLabel *selectedCountLabel() const { return m_selectedCount; }
    QPushButton *locationForAllButton() const { return m_locationForAll; }
    // Newest first.
    QList<PhotoBatchReviewRow *> rows() const;
    QList<QCheckBox *> checks() const;
    QLabel *emptyLabel() const { return m_empty; }
    PhotoBatchStatus *status() const { return m_status; }
    QWidget *waitingLine() const { return m_waitingLine; }
    QPushButton *leaveOutButton() const { return m_leaveOut; }
    QLabel *missingLabel() const { return m_missing; }
    QPushButton *backToCameraButton() const { return m_backToCamera; }
    QPushButton *addSelectedButton() const { return m_addSelected; }

Q_SIGNALS:
    void backRequested();
    void toggleAllRequested();
    void checkChanged(const kelvara::recognition::PhotoBatchItemPtr &item, bool checked);
    void editRequested(const kelvara::recognition::PhotoBatchItemPtr &item);
    void locationForAllRequested();
    void addRequested();
    void leaveOutRequested();
    void retryRequested();

private:
    QWidget *makeRow(const PhotoBatchItemPtr &item);

    Providers &m_providers;
    PhotoThumbnails &m_thumbnails;
    const bool m_wanted;

    TopBar *m_bar;
    QLabel *m_hint;
    QCheckBox *m_selectAll;
    QLabel *m_selectedCount;
    QPushButton *m_locationForAll;
    std::unique_ptr<PhotoBatchRowColumn> m_rows;
    QLabel *m_empty;
    PhotoBatchStatus *m_status;
    QWidget *m_waitingLine;
    QLabel *m_waitingText;
    QPushButton *m_leaveOut;
    QLabel *m_missing;
    QPushButton *m_backToCamera;
    QPushButton *m_addSelected;
};

} // namespace kelvara::ui::recognition
