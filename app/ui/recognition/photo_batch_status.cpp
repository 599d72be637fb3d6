/*
 * Stacks four status lines of the photo batch page, each a row of widgets made once in the
 * constructor. retranslate sets the fixed texts, while showPhotos shows or hides each line from a
 * PhotoBatchPhotos, fills in the failure and pending texts and hides the whole box when no line
 * applies. Retry clicks come out as retryRequested.
 */
#include "ui/recognition/photo_batch_status.h"

#include <QBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "l10n/app_localizations.h"
#include "ui/icons.h"
#include "ui/recognition/panel_surface.h"
#include "ui/shared/clamped_label.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui::recognition {

PhotoBatchStatus::PhotoBatchStatus(QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    m_recognizingLine = new QWidget(this);
    QHBoxLayout *row = createPanelRow(m_recognizingLine, 12);
    auto *progress = new QProgressBar(m_recognizingLine);
    // A range of 0 to 0 makes the bar a running busy indicator.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedWidth(48);
    row->addWidget(progress);
    m_recognizingText = createLabel(TextRole::bodyMedium, ColorRole::onSurfaceVariant, m_recognizingLine);
    row->addWidget(m_recognizingText, 1);
    column->addWidget(m_recognizingLine);

    m_failureLine = new QWidget(this);
    row = createPanelRow(m_failureLine, 8);
    row->addWidget(createSymbol(QStringLiteral("warning"), ColorRole::error, 20, IconForm::outlined, m_failureLine), 0,
                   Qt::AlignTop);
    m_failure = new ClampedLabel(2, m_failureLine);
    setTextStyle(m_failure, TextRole::bodyMedium, ColorRole::error);
    row->addWidget(m_failure, 1);
    m_retry = new QPushButton(m_failureLine);
    m_retry->setIcon(icon(QStringLiteral("refresh")));
    styleButton(m_retry, ButtonKind::text);
    row->addWidget(m_retry, 0, Qt::AlignTop);
    column->addWidget(m_failureLine);
    connect(m_retry, &QPushButton::clicked, this, &PhotoBatchStatus::retryRequested);

    m_notRecognizedLine = new QWidget(this);
    row = createPanelRow(m_notRecognizedLine, 8);
    row->addWidget(createSymbol(QStringLiteral("help"), ColorRole::onSurfaceVariant, 20, IconForm::outlined,
                                m_notRecognizedLine), 0, Qt::AlignTop);
    m_notRecognizedText = createLabel(TextRole::bodyMedium, ColorRole::onSurfaceVariant, m_notRecognizedLine);
    row->addWidget(m_notRecognizedText, 1);
    column->addWidget(m_notRecognizedLine);

    m_pending = createLabel(TextRole::bodyMedium, ColorRole::primary, this);
    column->addWidget(m_pending);
}

void PhotoBatchStatus::retranslate(const l10n::AppLocalizations &l)
{
    m_recognizingText->setText(l.photoRecognizing());
    m_retry->setText(l.photoRetry());
    m_notRecognizedText->setText(l.photoBatchNotRecognized());
}

void PhotoBatchStatus::showPhotos(const l10n::AppLocalizations &l, const PhotoBatchPhotos &photos)
{
    m_recognizingLine->setVisible(photos.recognizing);
    m_failureLine->setVisible(photos.error.has_value());
    if (photos.error)
        m_failure->setText(l.photoFailed(*photos.error));
    // Hidden while a photo is recognised, so the note on the last result does not stand beside
    // "Recognizing…".
    m_notRecognizedLine->setVisible(photos.notRecognized && !photos.recognizing);
    m_pending->setVisible(photos.pending > 0);
    // The text is set even when hidden, so it is current when shown.
    m_pending->setText(l.photoBatchPending(photos.pending));
    // The same four conditions as the lines: with only 2 photos pending, the pending line and the
    // box show.
    setVisible(photos.recognizing || photos.error || (photos.notRecognized && !photos.recognizing) || photos.pending > 0);
}

} // namespace kelvara::ui::recognition
