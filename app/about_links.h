#pragma once

#include <QString>
#include <QUrl>

namespace kelvara {

// Where the settings page's about section leads: the support web page (opened in the browser)
// and the contact address (a new message in the mail program).
struct AboutLinks
{
    QUrl supportPage = QUrl(QStringLiteral("https://kelvara.app/support"));
    QString contactAddress = QStringLiteral("hello@kelvara.app");

    // "mailto:" and the address.
    QUrl contactUrl() const;

    bool operator==(const AboutLinks &) const = default;
};

// The links the program shows; read and set on the UI thread only.
AboutLinks aboutLinks();
void setAboutLinks(const AboutLinks &links);

} // namespace kelvara
