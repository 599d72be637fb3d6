#pragma once

#include <QString>
#include <QWidget>

#include "ui/theme/color_scheme.h"
#include "ui/theme/text_styles.h"

namespace kelvara::ui {

// One line of plain text, never wrapped, cut with an ellipsis where it does not fit; a cut text
// shows whole in its tooltip.
class ElidedLabel : public QWidget
{
    Q_OBJECT
public:
    ElidedLabel(TextRole role, ColorRole color, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }
    void setAlignment(Qt::Alignment alignment);
    // The text drawn now, ellipsis included.
    QString displayedText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateToolTip();

    QString m_text;
    Qt::Alignment m_alignment = Qt::AlignLeft;
};

} // namespace kelvara::ui
