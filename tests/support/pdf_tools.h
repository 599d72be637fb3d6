#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace kelvara::test {

// Runs a program to its end and gives its standard output; a program that cannot start,
// fails or takes longer than a minute fails the test (and gives what it printed).
QByteArray runTool(const QString &program, const QStringList &arguments);

// A PDF document written into a folder of its own and read back with the poppler tools
// (and zbarimg for its QR codes). Measures are points, from the page's top-left corner.
class PdfFile
{
public:
    explicit PdfFile(const QByteArray &bytes);

    QString path() const;
    // pdfinfo's fields by name ("Title", "Creator", "Pages").
    QHash<QString, QString> info() const;
    QList<QSizeF> pageSizes() const;

    struct Word
    {
        int page = 0; // from 1
        QRectF box;
        QString text;
    };
    QList<Word> words() const;
    // The words of one page that spell `text` (pdftotext splits at blanks).
    QList<Word> wordsOn(int page, const QString &text) const;

    struct Font
    {
        QString name;
        QString type;
        bool embedded = false;
        bool subset = false;
    };
    QList<Font> fonts() const;

    struct Image
    {
        int page = 0;
        QString type; // "image", "smask", ...
        QSize size;
        int object = 0; // one object drawn twice is listed twice
    };
    QList<Image> images() const;

    // The page rendered to a PNG file at `dpi`, only the part within `crop` (points) when
    // one is given; its path.
    QString renderPage(int page, int dpi, const QString &pngPath, const QRectF &crop = {}) const;
    // The texts of the QR codes zbarimg finds on the page (or the part of it) rendered at `dpi`.
    QStringList qrCodes(int page, int dpi, const QRectF &crop = {}) const;
    // The texts of the QR codes zbarimg finds in the areas (points) of the page rendered once at
    // `dpi`, each area read by itself as a scanner held over it sees it. (On a whole sheet zbar
    // tries the finder patterns three by three, in an order that anti-aliased edges shuffle,
    // and gives up after max(8192, pixels ÷ 512) failed tries in a row: it reads anything from
    // none to all of 65 valid codes tiled on a page without any label layout round them.)
    QStringList qrCodesIn(int page, int dpi, const QList<QRectF> &areas) const;

private:
    QTemporaryDir m_folder;
};

} // namespace kelvara::test
