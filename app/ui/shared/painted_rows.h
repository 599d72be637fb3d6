#pragma once

#include <optional>

#include <QRectF>
#include <QString>

#include "data/catalog/catalog_database.h"

class QColor;
class QFont;
class QPainter;
class QStyleOptionViewItem;
class QWidget;

namespace kelvara::ui {

struct Theme;

// What the delegates of long lists paint their rows with, so that every painted list looks alike.

// One line of text, cut with an ellipsis at the end when it does not fit.
void drawTextLine(QPainter &painter, const QRectF &rect, const QFont &font, const QColor &color, const QString &text,
                  Qt::Alignment alignment = Qt::AlignLeft);
// A knob of the catalogue colour `color` (a ring when there is none) of `size` at the start of
// `line`, centred on it; the rest of the line after it.
QRectF drawColorKnob(QPainter &painter, const QRectF &line, const std::optional<catalog::CatalogColor> &color,
                     double size, const Theme &theme);
// A symbol of 14 at the start of `line`; the rest of the line after it, `gap` on.
QRectF drawLineSymbol(QPainter &painter, const QRectF &line, const QString &name, const QColor &color, double gap);
// The hover and keyboard-focus layer over `rect`.
void drawRowStateLayer(QPainter &painter, const QStyleOptionViewItem &option, const QRectF &rect, double radius,
                       bool focused, const Theme &theme);
// A tick box as the style draws check boxes for `widget`, ticked or not.
void drawTickBox(QPainter &painter, const QWidget *widget, const QRectF &rect, bool checked);
// The side of that tick box.
double tickBoxSize(const QWidget *widget);

} // namespace kelvara::ui
