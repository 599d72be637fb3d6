#include "ui/shared/quantity_field.h"

#include <algorithm>

#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QToolButton>

#include "l10n/app_localizations.h"
#include "ui/icons.h"
#include "ui/shared/language.h"

namespace kelvara::ui {

namespace {

// One less than `digits`, a whole number above 0 written in decimal digits.
QString oneLess(QString digits)
{
    qsizetype at = digits.size() - 1;
    while (at > 0 && digits[at] == u'0')
        digits[at--] = u'9';
    digits[at] = QChar(digits[at].unicode() - 1);
    while (digits.size() > 1 && digits.front() == u'0')
        digits.remove(0, 1);
    return digits;
}

bool onlyDigits(const QString &text)
{
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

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

QString steppedQuantity(const QString &text, int delta)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    const qint64 read = trimmed.toLongLong(&ok);
    if (!ok && onlyDigits(trimmed)) {
        // Too many digits for 64 bits: far past the top, where plus stays and minus steps down.
        QString stepped = trimmed;
        for (int i = 0; i > delta; --i)
            stepped = oneLess(stepped);
        return stepped;
    }
    const qint64 value = ok ? qMax<qint64>(read, 0) : 0;
    const qint64 top = maxQuantity;
    if (delta > 0)
        return QString::number(value >= top ? value : qMin<qint64>(value + delta, top));
    return QString::number(qMax<qint64>(0, value + delta));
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
    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) {
        m_texts = &l;
        setLabel(l.sortQuantity());
        showRefusal();
    });
}

QLineEdit *QuantityField::lineEdit() const
{
    return static_cast<QLineEdit *>(editor());
}

void QuantityField::setLeast(int least)
{
    m_least = least;
    showRefusal();
}

void QuantityField::setRefused(bool refused)
{
    m_refused = refused;
    showRefusal();
}

void QuantityField::showRefusal()
{
    setError(m_refused);
    // The field is narrow: the line below wraps rather than cut the limit off.
    setHelperText(m_refused && m_texts ? m_texts->quantityRange(m_least, maxQuantity) : QString());
}

void QuantityField::step(int delta)
{
    QLineEdit *line = lineEdit();
    line->setText(steppedQuantity(line->text(), delta));
    line->setCursorPosition(int(line->text().size()));
}

} // namespace kelvara::ui
