/*
 * Rewrites a PDF's bytes so that each font whose /BaseFont has no subset tag takes the "ABCDEF+"
 * tag of the font descriptor it uses, directly or through its descendant font. It reads the last
 * cross-reference table, takes each in-use object's dictionary text at its offset, maps
 * descriptors to tags, then fonts to tags, and collects the insertion points by byte offset. The
 * bytes are then copied with the tags inserted, the table's offsets are moved by the tag bytes
 * before them, and a new startxref is written. A document that fails any check comes back as it
 * was.
 */
#include "labels/pdf_font_subsets.h"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include <QList>

namespace kelvara::labels {

namespace {

// PDF white space, NUL included.
bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

// The characters that end a name token.
bool isDelimiter(char c)
{
    return isSpace(c) || c == '/' || c == '[' || c == ']' || c == '<' || c == '>' || c == '(' || c == ')';
}

// The name after `key` ("/FontName /" → "QNAAAA+Nunito-Regular") and where it starts.
std::optional<std::pair<qsizetype, QByteArray>> nameAfter(QByteArrayView text, QByteArrayView key)
{
    // Only the first occurrence of the key is read.
    const qsizetype at = text.indexOf(key);
    if (at < 0)
        return std::nullopt;
    const qsizetype start = at + key.size();
    qsizetype end = start;
    while (end < text.size() && !isDelimiter(text[end]))
        ++end;
    return std::pair{start, text.sliced(start, end - start).toByteArray()};
}

// The object number of the reference after `key` ("/FontDescriptor 13 0 R" → 13).
std::optional<int> referenceAfter(QByteArrayView text, QByteArrayView key)
{
    const qsizetype at = text.indexOf(key);
    if (at < 0)
        return std::nullopt;
    // The generation number and "R" after the object number are not checked.
    qsizetype start = at + key.size();
    while (start < text.size() && isSpace(text[start]))
        ++start;
    qsizetype end = start;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9')
        ++end;
    bool ok = false;
    // An empty run of digits fails toInt and gives none.
    const int number = text.sliced(start, end - start).toByteArray().toInt(&ok);
    return ok ? std::optional(number) : std::nullopt;
}

// "ABCDEF+" of a subset's name, or nothing.
QByteArray subsetTag(const QByteArray &name)
{
    // Six capitals, "+" and at least one more character: "QNAAAA+Nunito" gives "QNAAAA+".
    if (name.size() < 8 || name[6] != '+')
        return {};
    for (int i = 0; i < 6; ++i) {
        if (name[i] < 'A' || name[i] > 'Z')
            return {};
    }
    return name.left(7);
}

} // namespace

QByteArray tagFontSubsets(const QByteArray &pdf)
{
    const qsizetype startxref = pdf.lastIndexOf("startxref");
    if (startxref < 0)
        return pdf;
    bool ok = false;
    // "startxref" is 9 bytes, and the offset is the first line after it; it must point before
    // startxref, at the text "xref".
    const qsizetype xref = pdf.mid(startxref + 9, 24).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
    if (!ok || xref <= 0 || xref >= startxref || !pdf.mid(xref).startsWith("xref"))
        return pdf;

    // One section "0 N", then N entries of 20 bytes.
    qsizetype at = xref + 4;
    while (at < pdf.size() && isSpace(pdf[at]))
        ++at;
    const qsizetype lineEnd = pdf.indexOf('\n', at);
    const QList<QByteArray> section = pdf.mid(at, lineEnd - at).trimmed().split(' ');
    // Only a single section starting at object 0 is handled, so entry i is object i throughout.
    if (lineEnd < 0 || section.size() != 2 || section[0] != "0")
        return pdf;
    const int count = section[1].toInt(&ok);
    const qsizetype entries = lineEnd + 1;
    // The N entries of 20 bytes must end before startxref and be followed by the trailer.
    if (!ok || count <= 0 || entries + qsizetype(count) * 20 > startxref
        || !pdf.mid(entries + qsizetype(count) * 20).trimmed().startsWith("trailer"))
        return pdf;

    std::vector<qsizetype> offsets(static_cast<size_t>(count), -1);
    std::vector<QByteArray> headers(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const QByteArray entry = pdf.mid(entries + qsizetype(i) * 20, 20);
        // Only in-use entries ('n' at byte 17) get an offset; free ones stay at -1 and are not
        // rewritten later.
        if (entry.size() != 20 || entry[17] != 'n')
            continue;
        const qsizetype offset = entry.left(10).toLongLong(&ok);
        if (!ok || offset <= 0 || offset >= xref)
            return pdf;
        // The object's dictionary: up to its stream or its end, whichever comes first.
        qsizetype end = pdf.indexOf("endobj", offset);
        const qsizetype stream = pdf.indexOf("stream", offset);
        // An object without "endobj" after it cannot be delimited, so the document is left alone.
        if (end < 0)
            return pdf;
        if (stream >= 0 && stream < end)
            end = stream;
        offsets[size_t(i)] = offset;
        headers[size_t(i)] = pdf.mid(offset, end - offset);
    }

    std::map<int, QByteArray> tagOfDescriptor;
    for (int i = 0; i < count; ++i) {
        if (!headers[size_t(i)].contains("/Type /FontDescriptor"))
            continue;
        if (const auto name = nameAfter(headers[size_t(i)], "/FontName /"))
            tagOfDescriptor[i] = subsetTag(name->second);
    }
    std::map<int, QByteArray> tagOfFont;
    for (int i = 0; i < count; ++i) {
        // A descriptor with no tag, or one that is not a descriptor, gives an empty tag.
        if (const auto descriptor = referenceAfter(headers[size_t(i)], "/FontDescriptor"))
            tagOfFont[i] = tagOfDescriptor.count(*descriptor) ? tagOfDescriptor[*descriptor] : QByteArray();
    }

    std::map<qsizetype, QByteArray> insertions;
    for (int i = 0; i < count; ++i) {
        const QByteArray &header = headers[size_t(i)];
        // The space or newline after "/Font" keeps "/Type /FontDescriptor" out.
        if (!header.contains("/Type /Font\n") && !header.contains("/Type /Font "))
            continue;
        QByteArray tag = tagOfFont.count(i) ? tagOfFont[i] : QByteArray();
        // A composite font takes its descendant's tag in place of its own.
        if (const auto descendant = referenceAfter(header, "/DescendantFonts ["))
            tag = tagOfFont.count(*descendant) ? tagOfFont[*descendant] : QByteArray();
        const auto base = nameAfter(header, "/BaseFont /");
        if (tag.isEmpty() || !base || !subsetTag(base->second).isEmpty())
            continue;
        // The position of the name's first character in the whole file.
        insertions[offsets[size_t(i)] + base->first] = tag;
    }
    if (insertions.empty())
        return pdf;

    QByteArray result;
    // Each tag is seven bytes.
    result.reserve(pdf.size() + qsizetype(insertions.size()) * 7);
    qsizetype copied = 0;
    for (const auto &[position, tag] : insertions) {
        result.append(pdf.mid(copied, position - copied));
        result.append(tag);
        copied = position;
    }
    // Copying stops at startxref, so the old startxref and %%EOF give way to the line appended
    // below.
    result.append(pdf.mid(copied, startxref - copied));
    // An offset moves by the tags inserted before it: two tags before offset 900 move it to 914.
    auto shifted = [&](qsizetype offset) {
        qsizetype shift = 0;
        for (const auto &[position, tag] : insertions) {
            if (position < offset)
                shift += tag.size();
        }
        return offset + shift;
    };
    const qsizetype newEntries = shifted(entries);
    for (int i = 0; i < count; ++i) {
        if (offsets[size_t(i)] < 0)
            continue;
        // Ten zero-padded digits keep each entry 20 bytes, so the table's stride holds.
        const QByteArray digits = QByteArray::number(shifted(offsets[size_t(i)])).rightJustified(10, '0');
        result.replace(newEntries + qsizetype(i) * 20, 10, digits);
    }
    result.append("startxref\n" + QByteArray::number(shifted(xref)) + "\n%%EOF\n");
    return result;
}

} // namespace kelvara::labels
