/*
 * Keeps one process-wide AboutLinks in a function-local static, built with the struct's defaults;
 * aboutLinks returns a copy of it and setAboutLinks overwrites it.
 */
#include "about_links.h"

namespace kelvara {

namespace {

AboutLinks &currentLinks()
{
    static AboutLinks links;
    return links;
}

} // namespace

QUrl AboutLinks::contactUrl() const
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(contactAddress);
    return url;
}

AboutLinks aboutLinks()
{
    return currentLinks();
}

void setAboutLinks(const AboutLinks &links)
{
    currentLinks() = links;
}

} // namespace kelvara
