/*
 * Writes the PDF bytes into a temporary folder and answers each question about the document by
 * running a poppler command-line tool on that file and parsing its text output. QR codes are read
 * by rendering a page to PNG with pdftoppm and passing the files to zbarimg. Each tool run goes
 * through runTool, which records a test failure instead of throwing, so the parsers go on with
 * whatever output was captured. Rendered pages and area crops land in the same folder as the PDF,
 * named by page, so a later call for the same page overwrites them.
 */
#include "support/pdf_tools.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QXmlStreamReader>

#include "support/test_support.h"

namespace kelvara::test {

QByteArray runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // The output is read whatever the outcome; QTest::qFail only records the failure and returns,
    // so the caller still gets and parses what the tool printed.
    const bool finished = process.waitForFinished(60000);
    const QByteArray out = process.readAllStandardOutput();
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString message = QStringLiteral("%1 %2 failed: %3 %4")
                                    .arg(program, arguments.join(QLatin1Char(' ')), process.errorString(),
                                         QString::fromUtf8(process.readAllStandardError()));
        QTest::qFail(qPrintable(message), __FILE__, __LINE__);
    }
    return out;
}

PdfFile::PdfFile(const QByteArray &bytes)
{
    // m_folder is constructed before this body runs, so the temporary folder exists; writeFile
    // fails the test when the bytes cannot be written.
    writeFile(path(), bytes);
}

QString PdfFile::path() const
{
    return m_folder.filePath(QStringLiteral("labels.pdf"));
}

QHash<QString, QString> PdfFile::info() const
{
    QHash<QString, QString> fields;
    const QString text = QString::fromUtf8(runTool(QStringLiteral("pdfinfo"), {path()}));
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        // A line without a key is skipped, and only the first colon splits, so "Title: a:b" gives
        // the key "Title" and the value "a:b".
        if (colon > 0)
            fields.insert(line.left(colon), line.mid(colon + 1).trimmed());
    }
    return fields;
}

QList<QSizeF> PdfFile::pageSizes() const
{
    // pdfinfo prints a size for every page only when given a page range, so the page count from a
    // first run sets that range: a document of 3 pages is asked with -f 1 -l 3.
    const int pages = info().value(QStringLiteral("Pages")).toInt();
    const QString text = QString::fromUtf8(
        runTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                            QString::number(pages), path()}));
    // Matches lines like "Page    2 size: 595.276 x 841.89 pts"; whatever follows "pts" on the
    // line is ignored.
    static const QRegularExpression size(QStringLiteral(R"(^Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts)"),
                                         QRegularExpression::MultilineOption);
    QList<QSizeF> sizes;
    for (auto match = size.globalMatch(text); match.hasNext();) {
        const auto m = match.next();
        sizes.append(QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()));
    }
    return sizes;
}

QList<PdfFile::Word> PdfFile::words() const
{
    QList<Word> words;
    QXmlStreamReader xml(runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path(), QStringLiteral("-")}));
    // Pages count from 1: each page start element raises the counter before the words inside it
    // are read.
    int page = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("page")) {
            ++page;
        } else if (xml.name() == QLatin1String("word")) {
            const auto a = xml.attributes();
            const QPointF topLeft(a.value(QLatin1String("xMin")).toDouble(), a.value(QLatin1String("yMin")).toDouble());
            const QPointF bottomRight(a.value(QLatin1String("xMax")).toDouble(),
                                      a.value(QLatin1String("yMax")).toDouble());
            words.append({page, QRectF(topLeft, bottomRight), xml.readElementText()});
        }
    }
    return words;
}

QList<PdfFile::Word> PdfFile::wordsOn(int page, const QString &text) const
{
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QList<Word> onPage;
    for (const Word &word : words()) {
        if (word.page == page)
            onPage.append(word);
    }
    // Slides a window of parts.size() words over the page in reading order; the first run that
    // matches exactly is returned, so "Total due" gives the boxes of the first "Total" followed
    // directly by "due".
    for (qsizetype i = 0; i + parts.size() <= onPage.size(); ++i) {
        bool match = true;
        for (qsizetype k = 0; k < parts.size() && match; ++k)
            match = onPage[i + k].text == parts[k];
        if (match)
            return onPage.mid(i, parts.size());
    }
    return {};
}

QList<PdfFile::Font> PdfFile::fonts() const
{
    QList<Font> fonts;
    const QStringList lines = QString::fromUtf8(runTool(QStringLiteral("pdffonts"), {path()})).split(QLatin1Char('\n'));
    // name, type (may hold blanks), encoding, emb, sub, uni, object, generation
    static const QRegularExpression row(QStringLiteral(R"(^(\S+)\s+(.+?)\s+(\S+)\s+(yes|no)\s+(yes|no)\s+(yes|no)\s+\d+\s+\d+\s*$)"));
    // The lazy type group lets a type such as "Type 1C" span blanks, while the fixed columns after
    // it anchor the row's end; mid(2) skips the header line and its row of dashes.
    for (const QString &line : lines.mid(2)) {
        const auto m = row.match(line);
        // Lines that do not match, such as the empty one after the last row, are skipped.
        if (m.hasMatch())
            fonts.append({m.captured(1), m.captured(2), m.captured(4) == QLatin1String("yes"),
                          m.captured(5) == QLatin1String("yes")});
    }
    return fonts;
}

QList<PdfFile::Image> PdfFile::images() const
{
    QList<Image> images;
    const QStringList lines
        = QString::fromUtf8(runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path()})).split(QLatin1Char('\n'));
    // The same two header lines as in pdffonts are skipped; simplified() collapses the column
    // padding so the cells split on single blanks.
    for (const QString &line : lines.mid(2)) {
        const QStringList cells = line.simplified().split(QLatin1Char(' '));
        // page num type width height color comp bpc enc interp object ID ...
        if (cells.size() >= 11)
            images.append({cells[0].toInt(), cells[2], QSize(cells[3].toInt(), cells[4].toInt()), cells[10].toInt()});
    }
    return images;
}

QString PdfFile::renderPage(int page, int dpi, const QString &pngPath, const QRectF &crop) const
{
    QString base = pngPath;
    base.chop(4); // ".png", which pdftoppm adds itself
    QStringList arguments{QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
                          QString::number(page), QStringLiteral("-l"), QString::number(page),
                          QStringLiteral("-singlefile")};
    if (!crop.isEmpty()) {
        // The crop is given in points, and pdftoppm wants pixels, scaled by dpi ÷ 72: at 144 dpi a
        // 50-point square at (10, 20) becomes -x 20 -y 40 -W 100 -H 100.
        const double pixels = dpi / 72.0;
        arguments << QStringLiteral("-x") << QString::number(qRound(crop.x() * pixels)) << QStringLiteral("-y")
                  << QString::number(qRound(crop.y() * pixels)) << QStringLiteral("-W")
                  << QString::number(qRound(crop.width() * pixels)) << QStringLiteral("-H")
                  << QString::number(qRound(crop.height() * pixels));
    }
    // -singlefile makes pdftoppm write the base plus ".png" without a page number, so the returned
    // pngPath is the file it wrote.
    runTool(QStringLiteral("pdftoppm"), arguments << path() << base);
    return pngPath;
}

namespace {

QStringList decodeQrCodes(const QStringList &pngs)
{
    QProcess zbar;
    // -Sdisable followed by -Sqrcode.enable leaves QR codes as the only symbology read; --raw
    // prints each code's text by itself on a line.
    zbar.start(QStringLiteral("zbarimg"), QStringList{QStringLiteral("--quiet"), QStringLiteral("--raw"),
                                                      QStringLiteral("-Sdisable"), QStringLiteral("-Sqrcode.enable")}
                                              + pngs);
    zbar.waitForFinished(60000);
    // zbarimg ends with 4 when it found no code: that is an answer, not a failure.
    if (zbar.exitStatus() != QProcess::NormalExit || (zbar.exitCode() != 0 && zbar.exitCode() != 4))
        QTest::qFail(qPrintable(QStringLiteral("zbarimg failed: %1").arg(QString::fromUtf8(zbar.readAllStandardError()))),
                     __FILE__, __LINE__);
    // The codes of all the given files come back in one list; which file each came from is not
    // kept.
    return QString::fromUtf8(zbar.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

QStringList PdfFile::qrCodes(int page, int dpi, const QRectF &crop) const
{
    // The PNG is named by the page alone, so each call overwrites the last rendering of that page.
    return decodeQrCodes({renderPage(page, dpi, m_folder.filePath(QStringLiteral("page-%1.png").arg(page)), crop)});
}

QStringList PdfFile::qrCodesIn(int page, int dpi, const QList<QRectF> &areas) const
{
    // The page is rendered once, whole, and each area is cut from the image in memory, so any
    // number of areas costs one pdftoppm run and one zbarimg run.
    const QImage rendered(renderPage(page, dpi, m_folder.filePath(QStringLiteral("page-%1.png").arg(page))));
    const double pixels = dpi / 72.0;
    QStringList pngs;
    for (qsizetype i = 0; i < areas.size(); ++i) {
        const QRectF &area = areas[i];
        // The same points-to-pixels scaling as renderPage's crop; the area's index in the file
        // name keeps the crops of one call apart.
        const QRect crop(qRound(area.x() * pixels), qRound(area.y() * pixels), qRound(area.width() * pixels),
                         qRound(area.height() * pixels));
        pngs.append(m_folder.filePath(QStringLiteral("page-%1-area-%2.png").arg(page).arg(i)));
        if (!rendered.copy(crop).save(pngs.last()))
            QTest::qFail("an area of the page cannot be saved", __FILE__, __LINE__);
    }
    return decodeQrCodes(pngs);
}

} // namespace kelvara::test
