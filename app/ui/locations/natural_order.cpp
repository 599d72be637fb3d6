#include "ui/locations/natural_order.h"

namespace kelvara::ui::locations {

namespace {

bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// The run that starts at `from`: all digits, or all other characters.
QStringView runAt(QStringView text, qsizetype from)
{
    const bool digits = isDigit(text[from]);
    qsizetype end = from + 1;
    while (end < text.size() && isDigit(text[end]) == digits)
        ++end;
    return text.mid(from, end - from);
}

int sign(qsizetype value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// By value, for runs of any length: a number with more significant digits is larger, and
// among numbers of equal length the first differing digit decides.
int compareDigitRuns(QStringView a, QStringView b)
{
    qsizetype i = 0;
    while (i < a.size() && a[i] == u'0')
        ++i;
    qsizetype j = 0;
    while (j < b.size() && b[j] == u'0')
        ++j;
    const QStringView x = a.mid(i);
    const QStringView y = b.mid(j);
    if (x.size() != y.size())
        return sign(x.size() - y.size());
    for (qsizetype k = 0; k < x.size(); ++k) {
        if (x[k] != y[k])
            return x[k].unicode() < y[k].unicode() ? -1 : 1;
    }
    return 0;
}

int compareCodeUnits(QStringView a, QStringView b)
{
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype k = 0; k < n; ++k) {
        if (a[k] != b[k])
            return a[k].unicode() < b[k].unicode() ? -1 : 1;
    }
    return sign(a.size() - b.size());
}

} // namespace

int compareNaturalLowered(QStringView a, QStringView b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        const QStringView x = runAt(a, i);
        const QStringView y = runAt(b, j);
        const int order = isDigit(x[0]) && isDigit(y[0]) ? compareDigitRuns(x, y) : compareCodeUnits(x, y);
        if (order != 0)
            return order;
        i += x.size();
        j += y.size();
    }
    // Equal so far: the text with runs left over has more of them.
    return (i < a.size() ? 1 : 0) - (j < b.size() ? 1 : 0);
}

int compareNatural(const QString &a, const QString &b)
{
    return compareNaturalLowered(a.toLower(), b.toLower());
}

} // namespace kelvara::ui::locations
