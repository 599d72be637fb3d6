/*
 * Builds the normal, grouped and URI forms of a link code, and filters what the user types into
 * the code field down to a well-formed code.
 */
#include "sync/online/link_code.h"

namespace kelvara::sync::OnlineLinkUri {

QString normalize(const QString &text)
{
    QString normal;
    normal.reserve(text.size());
    for (const QChar c : text)
        if (!c.isSpace() && c != QLatin1Char('-'))
            normal.append(c);
    return normal.toUpper();
}

QString grouped(const QString &text)
{
    const QString normal = normalize(text);
    QStringList pieces;
    // Example: "abcd efgh-jk" normalizes to "ABCDEFGHJK" and is cut into "ABCD-EFGH-JK".
    for (qsizetype i = 0; i < normal.size(); i += 4)
        pieces << normal.mid(i, 4);
    return pieces.join(QLatin1Char('-'));
}

QUrl forCode(const QString &code)
{
    QUrl uri;
    uri.setScheme(QStringLiteral("kelvara"));
    uri.setHost(QStringLiteral("link"));
    uri.setPath(QLatin1Char('/') + normalize(code));
    return uri;
}

QString formatTyped(const QString &text)
{
    const QString allowed = QString::fromUtf16(alphabet);
    QString kept;
    // Uppercasing first lets lowercase letters pass the alphabet check. The loop stops once
    // codeLength characters are kept, so any extra typed characters at the end are dropped.
    for (const QChar c : text.toUpper()) {
        if (kept.size() == codeLength)
            break;
        if (allowed.contains(c))
            kept.append(c);
    }
    return grouped(kept);
}

} // namespace kelvara::sync::OnlineLinkUri
