#pragma once

#include <optional>

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace kelvara::l10n {
class AppLocalizations;
}
namespace kelvara::ui {
class ClampedLabel;
}

namespace kelvara::ui::recognition {

// Where the photos of a batch are: one being recognised, the last one failed or gave no part,
// and how many wait.
struct PhotoBatchPhotos
{
    bool recognizing = false;
    // The failure, in the words to show.
    std::optional<QString> error{};
    bool notRecognized = false;
    int pending = 0;
};

// The status lines of the photo batch page, each only when it applies (the box hides when none
// does): "Recognizing…" with a running bar; "Recognition failed: …" in two lines at most, with
// Retry; "Part not recognized: …"; and "n more photos to recognize" in the primary colour. The
// camera's panel and the review show the same lines.
class PhotoBatchStatus : public QWidget
{
    Q_OBJECT
public:
    explicit PhotoBatchStatus(QWidget *parent = nullptr);

    void retranslate(const l10n::AppLocalizations &l);
    void showPhotos(const l10n::AppLocalizations &l, const PhotoBatchPhotos &photos);

    QWidget *recognizingLine() const { return m_recognizingLine; }
    QWidget *failureLine() const { return m_failureLine; }
    ClampedLabel *failureLabel() const { return m_failure; }
    QPushButton *retryButton() const { return m_retry; }
    QWidget *notRecognizedLine() const { return m_notRecognizedLine; }
    QLabel *pendingLabel() const { return m_pending; }

Q_SIGNALS:
    void retryRequested();

private:
    QWidget *m_recognizingLine;
    QLabel *m_recognizingText;
    QWidget *m_failureLine;
    ClampedLabel *m_failure;
    QPushButton *m_retry;
    QWidget *m_notRecognizedLine;
    QLabel *m_notRecognizedText;
    QLabel *m_pending;
};

} // namespace kelvara::ui::recognition
