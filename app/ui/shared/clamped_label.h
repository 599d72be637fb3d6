#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace kelvara::ui {

// `text` wrapped at word boundaries (anywhere inside a word longer than a line) into at most
// `maxLines` lines of `width`, the last cut with an ellipsis when more would follow.
QStringList fitTextLines(const QString &text, const QFont &font, double width, int maxLines);

// Plain text in at most a few lines, the last cut with an ellipsis when the text is longer; a
// cut text shows whole in its tooltip. Style it like a label (setTextStyle); as high as its
// lines for the width it gets.
class ClampedLabel : public QWidget
{
    Q_OBJECT
public:
    explicit ClampedLabel(int maxLines, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }
    // The lines drawn now.
    QStringList displayedLines() const { return m_lines; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refit();
    int shownHeight() const;

    int m_maxLines;
    QString m_text;
    QStringList m_lines;
};

} // namespace kelvara::ui
