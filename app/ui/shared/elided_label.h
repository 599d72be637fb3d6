#pragma once

#include <QLabel>
#include <QString>

#include "ui/theme/color_scheme.h"
#include "ui/theme/text_styles.h"

namespace kelvara::ui {

// A label of one line that cuts its plain text with an ellipsis at the end when it does not fit,
// shows the whole text as its tooltip while it is cut, and asks for no width of its own (its
// text never widens a window). Every one-line text of the interface that can be longer than its
// room is one of these: names, paths, counts, summaries.
//
//   auto *summary = createElidedLabel(TextRole::bodyMedium, ColorRole::onSurfaceVariant);
//   summary->setFullText(place.name);       // plain text; text() is what is shown
class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    // The whole text; text() is what is shown.
    void setFullText(const QString &text);
    QString fullText() const { return m_fullText; }
    // Off: the label keeps the tooltip it is given instead of showing its cut text there.
    void setFullTextToolTip(bool shown);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void elide();

    QString m_fullText;
    bool m_fullTextToolTip = true;
};

// An ElidedLabel in the text style `role` and the colour `color`, following the theme.
ElidedLabel *createElidedLabel(TextRole role, ColorRole color, QWidget *parent = nullptr);

} // namespace kelvara::ui
