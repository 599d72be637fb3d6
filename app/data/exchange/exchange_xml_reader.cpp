// Readers of the BrickLink XML and BrickStore files.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include <QHash>

#include "data/exchange/color_table.h"
#include "data/exchange/exchange_io.h"

namespace kelvara::exchange::io {

namespace {

// References are resolved by appendDecoded, not by the parser: only the predefined entities
// and character references exist, and a reference to a character XML forbids fails the file
// instead of cutting the text at a NUL. A DOCTYPE is read only to refuse entity
// declarations; nothing in it is ever expanded or fetched. Text that is the first child of
// an element is kept as the element's value, which halves the nodes of a typical file.
constexpr unsigned parseOptions = pugi::parse_cdata | pugi::parse_eol | pugi::parse_doctype | pugi::parse_embed_pcdata;

// The kind of a parse failure: a truncated file usually ends inside an element, so the end
// tags are told apart from the rest of the markup.
ExchangeError parseErrorKind(pugi::xml_parse_status status)
{
    switch (status) {
    case pugi::status_end_element_mismatch:
    case pugi::status_bad_end_element:
        return ExchangeError::xmlMismatchedTag;
    case pugi::status_no_document_element:
        return ExchangeError::xmlNoElement;
    default:
        return ExchangeError::xmlMalformed;
    }
}

// A parsed file. The parser works in the buffer it was given, so both live together.
struct XmlFile
{
    QByteArray buffer;
    pugi::xml_document document;
    pugi::xml_node root;
};

void parseXml(XmlFile &file, QByteArray utf8)
{
    static const QByteArray byteOrderMark("\xEF\xBB\xBF");
    // A byte-order mark only at the very start: a U+FEFF anywhere else is part of a value.
    if (utf8.startsWith(byteOrderMark))
        utf8.remove(0, byteOrderMark.size());
    if (const qsizetype nul = utf8.indexOf('\0'); nul >= 0)
        throw ExchangeFormatError(ExchangeError::xmlNulCharacter, QString::number(nul));
    file.buffer = std::move(utf8);
    file.buffer.detach();
    const pugi::xml_parse_result parsed = file.document.load_buffer_inplace(
        file.buffer.data(), size_t(file.buffer.size()), parseOptions, pugi::encoding_utf8);
    if (!parsed)
        throw ExchangeFormatError(parseErrorKind(parsed.status), QString::number(parsed.offset));
    for (pugi::xml_node node : file.document.children()) {
        if (node.type() == pugi::node_doctype && std::strstr(node.value(), "<!ENTITY"))
            throw ExchangeFormatError(ExchangeError::xmlEntityDeclaration);
    }
    file.root = file.document.document_element();
}

enum class Fold { lower, upper };

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// An element's name without its namespace prefix, compared with ASCII tags after folding
// both to one case. Names outside ASCII are folded by Unicode rules, under which a few
// letters (such as the dotless ı) fold onto ASCII ones.
class ElementName
{
public:
    explicit ElementName(const char *qualified)
    {
        const char *colon = std::strrchr(qualified, ':');
        m_local = colon ? colon + 1 : qualified;
        m_ascii
            = std::all_of(m_local.begin(), m_local.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    }

    std::string_view local() const { return m_local; }

    bool is(std::string_view tag, Fold fold) const
    {
        if (m_ascii) {
            return m_local.size() == tag.size()
                && std::equal(m_local.begin(), m_local.end(), tag.begin(),
                    [](char a, char b) { return asciiLower(a) == asciiLower(b); });
        }
        const QString name = QString::fromUtf8(m_local.data(), qsizetype(m_local.size()));
        const QString ascii = QString::fromLatin1(tag.data(), qsizetype(tag.size()));
        return fold == Fold::lower ? name.toLower() == ascii.toLower() : name.toUpper() == ascii.toUpper();
    }

private:
    std::string_view m_local;
    bool m_ascii = true;
};

void appendCodePoint(std::string &out, char32_t code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

int digitValue(char c, bool hex)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (hex && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isXmlChar(char32_t code)
{
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF)
        || (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// Appends character data with its references resolved. An "&" that starts no known
// reference stays as it is, as the parser has always left it.
void appendDecoded(std::string &out, const char *text)
{
    static constexpr std::array<std::pair<std::string_view, char>, 5> predefined
        = {{{"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}}};
    for (;;) {
        const char *amp = std::strchr(text, '&');
        if (!amp) {
            out += text;
            return;
        }
        out.append(text, amp);
        const char *ref = amp + 1;
        text = ref;
        if (*ref == '#') {
            const bool hex = ref[1] == 'x';
            const char *digit = ref + (hex ? 2 : 1);
            char32_t code = 0;
            const char *c = digit;
            for (int value; (value = digitValue(*c, hex)) >= 0; ++c) {
                // Capped past the last code point, so that long runs of digits cannot wrap.
                code = std::min<char32_t>(code * (hex ? 16 : 10) + char32_t(value), 0x110000);
            }
            if (c == digit || *c != ';') {
                out += '&';
                continue;
            }
            if (!isXmlChar(code))
                throw ExchangeFormatError(ExchangeError::xmlForbiddenReference,
                                          QLatin1Char('&') + QString::fromUtf8(ref, c + 1 - ref));
            appendCodePoint(out, code);
            text = c + 1;
            continue;
        }
        bool matched = false;
        for (const auto &[name, character] : predefined) {
            if (std::strncmp(ref, name.data(), name.size()) == 0) {
                out += character;
                text = ref + name.size();
                matched = true;
                break;
            }
        }
        if (!matched)
            out += '&';
    }
}

// All character data below an element, references resolved, trimmed. Text that is an
// element's first child is kept in the element itself (see parseOptions).
QString textBelow(pugi::xml_node element)
{
    if (!element)
        return {};
    if (!element.first_child() && !std::strchr(element.value(), '&'))
        return utf8Text(element.value()).trimmed();
    std::string utf8;
    pugi::xml_node node = element;
    while (node) {
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_element)
            appendDecoded(utf8, node.value());
        else if (node.type() == pugi::node_cdata)
            utf8 += node.value();
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node != element && !node.next_sibling())
            node = node.parent();
        node = node == element ? pugi::xml_node() : node.next_sibling();
    }
    return utf8Text(QByteArrayView(utf8.data(), qsizetype(utf8.size()))).trimmed();
}

// The tags of one format's items, in lower case. Each item is read by one pass over its
// children, which takes the first child of each tag.
struct ItemTags
{
    std::string_view type, partNum, color, condition, remarks, notes;
    std::array<std::string_view, 2> quantities; // tried in order; empty ones unused
    std::string_view status;                    // empty: nothing is excluded
};

enum Field {
    typeField,
    partField,
    colorField,
    conditionField,
    remarksField,
    notesField,
    qty1Field,
    qty2Field,
    statusField,
    fieldCount
};

std::array<pugi::xml_node, fieldCount> fieldsOf(pugi::xml_node item, const ItemTags &tags)
{
    const std::array<std::string_view, fieldCount> names = {tags.type, tags.partNum, tags.color, tags.condition,
        tags.remarks, tags.notes, tags.quantities[0], tags.quantities[1], tags.status};
    std::array<pugi::xml_node, fieldCount> found;
    for (pugi::xml_node child = item.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const ElementName name(child.name());
        for (int f = 0; f < fieldCount; ++f) {
            if (!found[f] && !names[f].empty() && name.is(names[f], Fold::lower))
                found[f] = child;
        }
    }
    return found;
}

// Counts a lot left out for its colour under the colour as the file writes it.
void countUnknownColor(ExchangeReadResult &result, QHash<QString, qsizetype> &index, const QString &color)
{
    ++result.unknownColors;
    auto at = index.constFind(color);
    if (at == index.constEnd()) {
        at = index.insert(color, result.unknownColorLots.size());
        result.unknownColorLots.append({color, 0});
    }
    ++result.unknownColorLots[*at].lots;
}

ExchangeReadResult readItems(const std::vector<pugi::xml_node> &items, const ItemTags &tags)
{
    ExchangeReadResult result;
    result.lots.reserve(qsizetype(items.size()));
    QHash<QString, qsizetype> unknownColorIndex;
    qint64 pieces = 0;
    for (pugi::xml_node item : items) {
        const auto fields = fieldsOf(item, tags);
        const QString type = textBelow(fields[typeField]).toUpper();
        if (!type.isEmpty() && type != QLatin1String("P")) {
            ++result.skippedItems;
            continue;
        }
        // BrickStore's own status codes: I include, X exclude, E extra (imported).
        if (!tags.status.empty() && textBelow(fields[statusField]).toUpper() == QLatin1String("X")) {
            ++result.skippedItems;
            continue;
        }
        ExchangeLot lot;
        lot.partNum = textBelow(fields[partField]);
        if (lot.partNum.isEmpty())
            throw ExchangeFormatError(ExchangeError::itemWithoutPartNumber);
        if (!isExchangeablePartNumber(lot.partNum)) {
            ++result.invalidItems;
            continue;
        }
        // No colour is BrickLink 0; a colour that is there but no number is unknown.
        const QString colorText = textBelow(fields[colorField]);
        const std::optional<qint64> bricklinkColor = colorText.isEmpty() ? 0 : parseInteger(colorText);
        const std::optional<int> color = bricklinkColor && *bricklinkColor == int(*bricklinkColor)
            ? rebrickableColorOf(int(*bricklinkColor))
            : std::nullopt;
        if (!color) {
            countUnknownColor(result, unknownColorIndex,
                              bricklinkColor ? QString::number(*bricklinkColor) : colorText);
            continue;
        }
        lot.colorId = *color;
        lot.quantity = 1;
        for (Field f : {qty1Field, qty2Field}) {
            if (const std::optional<qint64> quantity = parseInteger(textBelow(fields[f]))) {
                lot.quantity = *quantity;
                break;
            }
        }
        if (lot.quantity < 1) {
            ++result.zeroQuantity;
            continue;
        }
        countPieces(pieces, lot.quantity);
        const QString condition = textBelow(fields[conditionField]).toUpper();
        if (condition == QLatin1String("N") || condition == QLatin1String("U"))
            lot.condition = condition;
        lot.remarks = textBelow(fields[remarksField]);
        lot.notes = textBelow(fields[notesField]);
        result.lots.append(std::move(lot));
    }
    return result;
}

// What a BrickLink item says about the file being a wanted list.
struct WantedMarks
{
    bool qty = false;    // a QTY child
    bool wanted = false; // a MINQTY, WANTEDLISTID or NOTIFY child
};

void addWantedMarks(pugi::xml_node item, WantedMarks &marks)
{
    for (pugi::xml_node child = item.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const ElementName name(child.name());
        marks.qty = marks.qty || name.is("QTY", Fold::upper);
        marks.wanted = marks.wanted || name.is("MINQTY", Fold::upper) || name.is("WANTEDLISTID", Fold::upper)
            || name.is("NOTIFY", Fold::upper);
    }
}

} // namespace

ExchangeReadResult readBrickLinkXml(QByteArray utf8)
{
    XmlFile file;
    parseXml(file, std::move(utf8));
    if (!ElementName(file.root.name()).is("INVENTORY", Fold::upper))
        throw ExchangeFormatError(ExchangeError::missingInventory);
    std::vector<pugi::xml_node> items;
    for (pugi::xml_node child = file.root.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && ElementName(child.name()).is("ITEM", Fold::upper))
            items.push_back(child);
    }
    static constexpr ItemTags tags{
        "itemtype", "itemid", "color", "condition", "remarks", "description", {"qty", "minqty"}, {}};
    ExchangeReadResult result = readItems(items, tags);
    // A wanted list asks for minimum quantities: no item has a QTY, and some item carries
    // one of the wanted list's own elements.
    WantedMarks marks;
    for (pugi::xml_node item : items) {
        if (marks.qty)
            break;
        addWantedMarks(item, marks);
    }
    result.isWantedList = !items.empty() && !marks.qty && marks.wanted;
    return result;
}

ExchangeReadResult readBrickStore(QByteArray utf8)
{
    XmlFile file;
    parseXml(file, std::move(utf8));
    // Element names of this format are exact: BrickStore writes them so.
    pugi::xml_node inventory;
    if (ElementName(file.root.name()).local() == "Inventory")
        inventory = file.root;
    else
        inventory = file.root.child("Inventory");
    if (!inventory)
        throw ExchangeFormatError(ExchangeError::notBrickStore);
    std::vector<pugi::xml_node> items;
    for (pugi::xml_node item = inventory.child("Item"); item; item = item.next_sibling("Item"))
        items.push_back(item);
    static constexpr ItemTags tags{
        "itemtypeid", "itemid", "colorid", "condition", "remarks", "comments", {"qty", {}}, "status"};
    return readItems(items, tags);
}

} // namespace kelvara::exchange::io
