// Writers of the BrickStore, BrickLink XML inventory and BrickLink wanted-list files.
#include <optional>

#include "data/exchange/color_table.h"
#include "data/exchange/exchange_io.h"

namespace kelvara::exchange::io {

namespace {

// Escapes the markup characters and drops what XML 1.0 cannot hold at all (control
// characters other than tab, line feed and carriage return, unpaired surrogates, U+FFFE and
// U+FFFF), so that every file written reads back. The apostrophe is left as it is.
void appendEscaped(QString &out, QStringView value)
{
    // The loop walks UTF-16 code units, not code points, so a character outside the basic plane
    // arrives as a surrogate pair and is dealt with by the surrogate checks below.
    const qsizetype n = value.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = value[i].unicode();
        // The markup characters are replaced first; for example "a<b & c" becomes "a&lt;b &amp;
        // c".
        switch (c) {
        case u'&':
            out += QLatin1String("&amp;");
            continue;
        case u'<':
            out += QLatin1String("&lt;");
            continue;
        case u'>':
            out += QLatin1String("&gt;");
            continue;
        case u'"':
            out += QLatin1String("&quot;");
            continue;
        // Tab, line feed and carriage return are below 0x20 but allowed, so they must be copied
        // here, before the control-character test drops everything under 0x20.
        case u'\t':
        case u'\n':
        case u'\r':
            out += QChar(c);
            continue;
        default:
            break;
        }
        if (c < 0x20 || c == 0xFFFE || c == 0xFFFF)
            continue;
        // A high surrogate is kept only with the low surrogate right after it, and i then steps
        // past that pair. A high surrogate at the end of the text, or before anything else, is
        // dropped.
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 < n && value[i + 1].isLowSurrogate()) {
                out += value[i];
                out += value[++i];
            }
            continue;
        }
        // A low surrogate that reaches this point had no high surrogate before it, because every
        // valid pair was taken whole above.
        if (QChar::isLowSurrogate(c))
            continue;
        out += QChar(c);
    }
}

// Writes only the indentation and the opening tag, with no line break, so the value follows on the
// same line; appendClose ends the line.
void appendOpen(QString &out, int indent, QLatin1StringView tag)
{
    out += QString(indent, QLatin1Char(' '));
    out += QLatin1Char('<');
    out += tag;
    out += QLatin1Char('>');
}

void appendClose(QString &out, QLatin1StringView tag)
{
    out += QLatin1String("</");
    out += tag;
    out += QLatin1String(">\n");
}

void appendText(QString &out, int indent, QLatin1StringView tag, QStringView value)
{
    appendOpen(out, indent, tag);
    appendEscaped(out, value);
    appendClose(out, tag);
}

// The element is left out entirely rather than written empty.
void appendTextUnlessEmpty(QString &out, int indent, QLatin1StringView tag, QStringView value)
{
    if (!value.isEmpty())
        appendText(out, indent, tag, value);
}

void appendNumber(QString &out, int indent, QLatin1StringView tag, qint64 value)
{
    appendOpen(out, indent, tag);
    out += QString::number(value);
    appendClose(out, tag);
}

// A lot with no condition is written as "N".
QString conditionOrNew(const ExchangeLot &lot)
{
    return lot.condition.value_or(QStringLiteral("N"));
}

// The frame of every XML writer: the header, one item per lot that has a BrickLink colour and
// a part number that can be written, the footer.
template<class AppendItem>
ExchangeWriteResult writeItems(
    const QList<ExchangeLot> &lots, QLatin1StringView header, QLatin1StringView footer, AppendItem appendItem)
{
    ExchangeWriteResult result;
    QString &text = result.text;
    // The 240 characters per lot are only an estimate; the text still grows past it when needed.
    text.reserve(header.size() + footer.size() + lots.size() * 240);
    text += header;
    // Each lot adds to exactly one counter: written, skippedParts or skippedColors. The part
    // number is checked before the colour, so a lot failing both counts as a skipped part. With
    // three lots, one with a bad part and one with an unknown colour, each counter ends at 1.
    for (const ExchangeLot &lot : lots) {
        // An empty item id would make the whole file unreadable.
        if (!isExchangeablePartNumber(lot.partNum)) {
            ++result.skippedParts;
            continue;
        }
        // The callback receives this BrickLink colour number, not lot.colorId.
        const std::optional<int> color = bricklinkColorOf(lot.colorId);
        if (!color) {
            ++result.skippedColors;
            continue;
        }
        appendItem(text, lot, *color);
        ++result.written;
    }
    text += footer;
    return result;
}

// The lines that open an item of both BrickLink files.
void appendBrickLinkItemStart(QString &out, const ExchangeLot &lot, int color)
{
    // Every item is written with item type P.
    out += QLatin1String("  <ITEM>\n"
                         "    <ITEMTYPE>P</ITEMTYPE>\n");
    appendText(out, 4, QLatin1String("ITEMID"), lot.partNum);
    appendNumber(out, 4, QLatin1String("COLOR"), color);
}

// Both BrickLink writers share this frame and differ only in the body of each item.
const QLatin1StringView inventoryHeader("<INVENTORY>\n");
const QLatin1StringView inventoryFooter("</INVENTORY>\n");

} // namespace

ExchangeWriteResult writeBrickStore(const QList<ExchangeLot> &lots)
{
    static const QLatin1StringView header("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                          "<!DOCTYPE BrickStoreXML>\n"
                                          "<BrickStoreXML>\n"
                                          " <Inventory>\n");
    static const QLatin1StringView footer(" </Inventory>\n"
                                          "</BrickStoreXML>\n");
    // The BrickStore items use mixed-case element names and a three-space indent, and every item
    // gets status I.
    return writeItems(lots, header, footer, [](QString &out, const ExchangeLot &lot, int color) {
        out += QLatin1String("  <Item>\n");
        appendText(out, 3, QLatin1String("ItemID"), lot.partNum);
        out += QLatin1String("   <ItemTypeID>P</ItemTypeID>\n");
        appendNumber(out, 3, QLatin1String("ColorID"), color);
        appendTextUnlessEmpty(out, 3, QLatin1String("ItemName"), lot.name);
        out += QLatin1String("   <Status>I</Status>\n");
        appendNumber(out, 3, QLatin1String("Qty"), lot.quantity);
        appendText(out, 3, QLatin1String("Condition"), conditionOrNew(lot));
        appendTextUnlessEmpty(out, 3, QLatin1String("Remarks"), lot.remarks);
        appendTextUnlessEmpty(out, 3, QLatin1String("Comments"), lot.notes);
        out += QLatin1String("  </Item>\n");
    });
}

ExchangeWriteResult writeBrickLinkXml(const QList<ExchangeLot> &lots)
{
    return writeItems(lots, inventoryHeader, inventoryFooter, [](QString &out, const ExchangeLot &lot, int color) {
        appendBrickLinkItemStart(out, lot, color);
        appendNumber(out, 4, QLatin1String("QTY"), lot.quantity);
        // The inventory always writes a condition, falling back to "N". The wanted list below
        // writes one only when the lot has it.
        appendText(out, 4, QLatin1String("CONDITION"), conditionOrNew(lot));
        appendTextUnlessEmpty(out, 4, QLatin1String("REMARKS"), lot.remarks);
        appendTextUnlessEmpty(out, 4, QLatin1String("DESCRIPTION"), lot.notes);
        out += QLatin1String("  </ITEM>\n");
    });
}

ExchangeWriteResult writeBrickLinkWanted(const QList<ExchangeLot> &lots)
{
    return writeItems(lots, inventoryHeader, inventoryFooter, [](QString &out, const ExchangeLot &lot, int color) {
        appendBrickLinkItemStart(out, lot, color);
        // For a wanted list, the lot quantity becomes the minimum quantity.
        appendNumber(out, 4, QLatin1String("MINQTY"), lot.quantity);
        if (lot.condition)
            appendText(out, 4, QLatin1String("CONDITION"), *lot.condition);
        // A wanted list has no description: the notes go into the remarks.
        appendTextUnlessEmpty(out, 4, QLatin1String("REMARKS"), lot.notes);
        // Every wanted item is written with NOTIFY set to N, and lot.remarks is not written at
        // all.
        out += QLatin1String("    <NOTIFY>N</NOTIFY>\n"
                             "  </ITEM>\n");
    });
}

} // namespace kelvara::exchange::io
