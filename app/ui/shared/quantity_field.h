#pragma once

#include <optional>

#include "data/archive/quantity_limit.h"
#include "ui/shared/input_field.h"

class QLineEdit;
class QToolButton;

namespace kelvara::l10n {
class AppLocalizations;
}

namespace kelvara::ui {

// The most a quantity field takes, as much as an addition may bring a lot or wanted-list row to.
using archive::maxQuantity;

// The text a step button writes for the field's `text`: a step never moves a quantity the wrong
// way. Read as a whole number (blanks round it ignored; 0 when it is none or below 0), plus
// raises it by one up to 999999 and leaves a number at or past 999999 as it is; minus takes one
// away down to 0, also past 999999 (where a merged row or lot may lie), whatever the number of
// digits.
QString steppedQuantity(const QString &text, int delta);

// The quantity the user typed: the text, blanks round it ignored, read as a whole number from
// `least` (1 unless given; the lot editor takes 0) to 999999; none for anything else (empty,
// letters, a sign, less than `least`, more than the top), which the screens refuse alike: their
// add or save buttons off and the field in error.
std::optional<int> typedQuantity(const QString &text, int least = 1);

// The quantity text of an editor that opened on `opened`, as it reads now.
struct QuantityEdit
{
    // The text still shows `opened`: nothing to write and nothing to refuse, whatever it holds
    // (a row may hold more than can be typed, after merging).
    bool untouched = true;
    // The typed quantity (typedQuantity with `least`); none when it is refused.
    std::optional<int> typed;
};
QuantityEdit quantityEdit(qint64 opened, const QString &text, int least = 1);

// The quantity field: a one-line field labelled "Quantity", its text centred, digits only, with a
// minus button before it ("−1") and a plus button after it ("+1"). Typing is not clamped; the
// buttons write the stepped value, put the cursor at its end and do not submit the field.
// A screen that refuses the text marks it, and the field then says what it takes.
class QuantityField : public InputField
{
    Q_OBJECT
public:
    explicit QuantityField(QWidget *parent = nullptr);

    // The editable text; give it the focus or read and set its text through it.
    QLineEdit *lineEdit() const;
    QToolButton *minusButton() const { return m_minus; }
    QToolButton *plusButton() const { return m_plus; }

    // The least quantity the screen takes (1 unless set; the lot editor takes 0).
    void setLeast(int least);
    // Marks the text as refused, or no more: the field in error, and below it what a quantity
    // must be, the limit in full ("A whole number from 1 to 999,999").
    void setRefused(bool refused);
    bool isRefused() const { return m_refused; }

Q_SIGNALS:
    // The user submitted the field (Enter), with its text.
    void submitted(const QString &text);

private:
    void step(int delta);
    void showRefusal();

    QToolButton *m_minus;
    QToolButton *m_plus;
    const l10n::AppLocalizations *m_texts = nullptr;
    int m_least = 1;
    bool m_refused = false;
};

} // namespace kelvara::ui
