/*
 * Creates a widget whose flow layout holds a fixed-width quantity field followed by a condition
 * switch, and returns all three, so the caller can fill the switch and read both.
 */
#include "ui/shared/quantity_condition_line.h"

#include <QLineEdit>

#include "ui/shared/flow_layout.h"
#include "ui/shared/quantity_field.h"
#include "ui/shared/segmented_switch.h"

namespace kelvara::ui {

QuantityConditionLine createQuantityConditionLine(const QString &quantityText, int quantityWidth, int gap, int lineGap,
                                                  QWidget *parent)
{
    auto *line = new QWidget(parent);
    auto *flow = new FlowLayout(line, gap, lineGap);
    // Zero margins put the field and switch flush with the line's own edges.
    flow->setContentsMargins(0, 0, 0, 0);
    auto *quantity = new QuantityField(line);
    quantity->setFixedWidth(quantityWidth);
    quantity->lineEdit()->setText(quantityText);
    flow->addWidget(quantity);
    auto *condition = new SegmentedSwitch(line);
    flow->addWidget(condition);
    return {line, quantity, condition};
}

} // namespace kelvara::ui
