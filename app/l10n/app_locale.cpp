/*
 * Parses a locale name whose parts are separated by '-' or '_' into language, script and country
 * codes with normalised case, and joins them back with '_', so "zh-hans-cn.UTF-8" becomes zh,
 * Hans, CN and then "zh_Hans_CN".
 */
#include "l10n/app_locale.h"

#include <QRegularExpression>
#include <QStringList>

namespace kelvara::l10n {

AppLocale AppLocale::fromString(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[-_]"));
    // A POSIX name may carry an encoding or modifier ("de_CH.UTF-8", "sr_RS@latin").
    QString bare = text.trimmed();
    // Without '.' or '@', indexOf gives -1 and left(-1) keeps the whole text.
    bare = bare.left(bare.indexOf(QRegularExpression(QStringLiteral("[.@]"))));
    const QStringList parts = bare.split(separators, Qt::SkipEmptyParts);
    AppLocale locale;
    if (parts.isEmpty())
        return locale;
    locale.languageCode = parts.front().toLower();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString &part = parts[i];
        // Only a four-letter part seen before any script or country is the script, and only the
        // first two- or three-letter part is the country; other parts are dropped.
        if (part.size() == 4 && locale.scriptCode.isEmpty() && locale.countryCode.isEmpty())
            locale.scriptCode = part.left(1).toUpper() + part.mid(1).toLower();
        else if ((part.size() == 2 || part.size() == 3) && locale.countryCode.isEmpty())
            locale.countryCode = part.toUpper();
    }
    return locale;
}

QString AppLocale::toString() const
{
    QStringList parts{languageCode};
    if (!scriptCode.isEmpty())
        parts << scriptCode;
    if (!countryCode.isEmpty())
        parts << countryCode;
    return parts.join(u'_');
}

} // namespace kelvara::l10n
