#pragma once

// Driving a quantity field as the user does, for the screens that hold one.

#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "ui/shared/quantity_field.h"
#include "ui/theme/theme.h"

namespace kelvara::test {

// One action per character of `steps`: "+" and "-" click the field's buttons, "c" empties it
// with the keyboard.
inline void stepQuantity(ui::QuantityField *field, const QString &steps)
{
    for (const QChar step : steps) {
        if (step == u'+') {
            QTest::mouseClick(field->plusButton(), Qt::LeftButton);
        } else if (step == u'-') {
            QTest::mouseClick(field->minusButton(), Qt::LeftButton);
        } else if (step == u'c') {
            field->lineEdit()->setFocus();
            field->lineEdit()->selectAll();
            QTest::keyClick(field->lineEdit(), Qt::Key_Backspace);
        }
    }
}

// Types `text` over the field's text.
inline void typeQuantity(ui::QuantityField *field, const QString &text)
{
    field->lineEdit()->setFocus();
    field->lineEdit()->selectAll();
    QTest::keyClicks(field->lineEdit(), text);
}

// Whether the line below the field shows whole at the field's width: as high as its lines.
inline bool showsWholeHelper(const ui::QuantityField *field)
{
    return field->height() >= field->heightForWidth(field->width());
}

// The lines of small text the field shows below its box: its height past `plain`, its height
// without them.
inline int helperLines(const ui::QuantityField *field, int plain)
{
    return (field->height() - plain) / QFontMetrics(ui::Theme::current().text.font(ui::TextRole::bodySmall)).height();
}

} // namespace kelvara::test
