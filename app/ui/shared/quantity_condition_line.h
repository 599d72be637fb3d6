#pragma once

#include <QString>

class QWidget;

namespace kelvara::ui {

class QuantityField;
class SegmentedSwitch;

// The line of an editor that asks how many and in what condition: the quantity field, then the
// condition switch beside it, or below it when the line is too narrow for both.
struct QuantityConditionLine
{
    QWidget *line;
    QuantityField *quantity;
    SegmentedSwitch *condition;
};

// The field `quantityWidth` wide and holding `quantityText`; `gap` between the two side by side,
// `lineGap` between them one below the other. The switch's segments are the caller's to set.
QuantityConditionLine createQuantityConditionLine(const QString &quantityText, int quantityWidth, int gap, int lineGap,
                                                  QWidget *parent);

} // namespace kelvara::ui
