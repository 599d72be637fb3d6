/*
 * Registers each .ttf file found in the resource font folder with the font database and returns
 * the names of the files it rejected.
 */
#include "ui/app_fonts.h"

#include <QDir>
#include <QFontDatabase>

namespace kelvara::ui {

QStringList loadApplicationFonts()
{
    QStringList failed;
    const QDir folder(QStringLiteral(":/assets/fonts"));
    for (const QString &file : folder.entryList({QStringLiteral("*.ttf")}, QDir::Files)) {
        if (QFontDatabase::addApplicationFont(folder.filePath(file)) < 0)
            failed.append(file);
    }
    return failed;
}

} // namespace kelvara::ui
