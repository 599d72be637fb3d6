#pragma once

#include <optional>

#include <QFontMetricsF>
#include <QString>
#include <QWidget>

#include "ui/theme/text_styles.h"

namespace kelvara::ui {

// The separator of the parts of a place's path (LocationTree::pathOf).
inline const QString locationPathSeparator = QStringLiteral(" › ");

// The path fitted to one line of `width` in `metrics`: the whole path when it fits (or when the
// width is unbounded); else "…" followed by the last parts, as many as fit, from the second part
// on (… › Cabinet › Drawer 3, then … › Drawer 3); else "… › " and the last part, or a one-part
// path as it is, for the line to cut with its ellipsis.
QString fitLocationPath(const QString &path, const QFontMetricsF &metrics, std::optional<double> width);

// A place and what follows it on one line ("Shelf › Drawer A4" and " · 12 · Used"), fitted to
// `width`: the whole line when it fits; else the place's path shortened from its start by
// fitLocationPath, the rest kept whole; when not even the last part of the path fits, that part
// loses its beginning ("…er A4"), so that the end of the path, where a place differs from its
// neighbours, always shows. `isPath` false: the place is a text of its own ("No location"), cut
// at its end.
QString fitPlaceLine(const QString &place, bool isPath, const QString &rest, const QFontMetricsF &metrics,
                     double width);

// A place's path on one line, never wrapped: fitted to the width it gets, then cut with an
// ellipsis if it still overflows. Plain text; a cut path shows whole in its tooltip.
class LocationPath : public QWidget
{
    Q_OBJECT
public:
    explicit LocationPath(const QString &path = QString(), std::optional<TextRole> style = std::nullopt,
                          QWidget *parent = nullptr);

    void setPath(const QString &path);
    QString path() const { return m_path; }
    // The text drawn now, ellipsis included.
    QString displayedText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refit();

    QString m_path;
    QString m_shown;
};

} // namespace kelvara::ui
