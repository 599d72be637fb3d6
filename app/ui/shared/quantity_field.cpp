#include "ui/shared/quantity_field.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QToolButton>

#include "l10n/app_localizations.h"
#include "ui/icons.h"
#include "ui/shared/language.h"

namespace kelvara::ui {

qint64 steppedQuantity(const QString &text, int delta)
{
    bool ok = false;
    const qint64 read = text.trimmed().toLongLong(&ok);
    const qint64 value = ok ? read : 0;
    // The top holds going up only: a number typed past it comes down one step at a time.
    const qint64 top = maxQuantity;
    if (delta > 0)
        return qBound<qint64>(0, qMin(value, top) + delta, top);
    return qMax<qint64>(0, qMax<qint64>(value, 0) + delta);
}

std::optional<int> typedQuantity(const QString &text, int least)
{
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok || value < least || value > maxQuantity)
        return std::nullopt;
    return int(value);
}

QuantityEdit quantityEdit(qint64 opened, const QString &text, int least)
{
    if (text == QString::number(opened))
        return {};
    return {false, typedQuantity(text, least)};
}

namespace {

QToolButton *stepButton(const QString &iconName, const QString &tip)
{
    auto *button = new QToolButton;
    button->setIcon(icon(iconName));
    button->setIconSize(QSize(24, 24));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    // A click keeps the focus in the text; Tab still reaches the buttons.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

} // namespace

QuantityField::QuantityField(QWidget *parent)
    : InputField(new QLineEdit, QString(), parent)
{
    QLineEdit *line = lineEdit();
    line->setAlignment(Qt::AlignCenter);
    // The numeric keyboard of the platforms that have one: digits, no sign, no decimal mark.
    line->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), line));
    line->setInputMethodHints(Qt::ImhDigitsOnly);
    m_minus = stepButton(QStringLiteral("remove"), QStringLiteral("−1"));
    m_plus = stepButton(QStringLiteral("add"), QStringLiteral("+1"));
    setLeading(m_minus);
    setTrailing(m_plus);
    connect(m_minus, &QToolButton::clicked, this, [this] { step(-1); });
    connect(m_plus, &QToolButton::clicked, this, [this] { step(1); });
    connect(line, &QLineEdit::returnPressed, this, [this] { Q_EMIT submitted(lineEdit()->text()); });
    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) { setLabel(l.sortQuantity()); });
}

QLineEdit *QuantityField::lineEdit() const
{
    return static_cast<QLineEdit *>(editor());
}

void QuantityField::step(int delta)
{
    QLineEdit *line = lineEdit();
    line->setText(QString::number(steppedQuantity(line->text(), delta)));
    line->setCursorPosition(int(line->text().size()));
}

} // namespace kelvara::ui
