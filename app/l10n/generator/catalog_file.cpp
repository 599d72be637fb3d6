/*
 * Reads a line-based message catalog into entries, checks each one, and compares a translation's
 * catalog with a reference one. readCatalogFile takes the file line by line through a LineReader.
 * A line of plural labels and ':' adds a form to the entry still open; any other line starts a new
 * entry after closing the previous one, which runs checkEntry on it. Each problem there throws
 * SourceError prefixed with path and line, while compareWithReference collects its findings as
 * texts.
 */
#include "catalog_file.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>

namespace kelvara::l10n::gen {

namespace {

// A cursor over one line: each read skips blanks and tabs first, and each failure names the path
// and line. It holds only a reference to the text, so it must not outlive the line it reads.
class LineReader
{
public:
    LineReader(const std::string &path, int line, const std::string &text)
        : m_path(path), m_line(line), m_text(text)
    {
    }

    [[noreturn]] void fail(const std::string &message) const
    {
        throw SourceError(m_path + ":" + std::to_string(m_line) + ": " + message);
    }

    void skipSpace()
    {
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t'))
            ++m_pos;
    }

    bool atEnd()
    {
        skipSpace();
        // A '#' after blanks starts a comment, so a blank line, a comment line and text followed
        // by a comment all count as ended.
        return m_pos >= m_text.size() || m_text[m_pos] == '#';
    }

    bool accept(char c)
    {
        skipSpace();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    void expect(char c)
    {
        if (!accept(c))
            fail(std::string("expected '") + c + "'");
    }

    bool peekIdentifier()
    {
        skipSpace();
        return m_pos < m_text.size() && (std::isalpha(static_cast<unsigned char>(m_text[m_pos])) || m_text[m_pos] == '_');
    }

    std::string identifier()
    {
        if (!peekIdentifier())
            fail("expected a name");
        const size_t start = m_pos;
        while (m_pos < m_text.size()
               && (std::isalnum(static_cast<unsigned char>(m_text[m_pos])) || m_text[m_pos] == '_'))
            ++m_pos;
        return m_text.substr(start, m_pos - start);
    }

    std::vector<std::string> nameList()
    {
        std::vector<std::string> names;
        expect('(');
        // At least one name is needed: plural() fails on the missing name.
        do
            names.push_back(identifier());
        while (accept(','));
        expect(')');
        return names;
    }

    // A quoted text split into constant pieces and {parameter} pieces.
    std::vector<Piece> quotedText()
    {
        skipSpace();
        if (m_pos >= m_text.size() || m_text[m_pos] != '"')
            fail("expected a quoted text");
        ++m_pos;
        std::vector<Piece> pieces;
        std::string current;
        // Pushes only a non-empty constant, so adjacent placeholders or one at either end leave no
        // empty piece.
        auto flush = [&] {
            if (!current.empty())
                pieces.push_back({false, current});
            current.clear();
        };
        while (true) {
            if (m_pos >= m_text.size())
                fail("text without closing quote");
            const char c = m_text[m_pos++];
            if (c == '"')
                break;
            if (c == '\\') {
                if (m_pos >= m_text.size())
                    fail("text without closing quote");
                const char e = m_text[m_pos++];
                switch (e) {
                case '"': current += '"'; break;
                case '\\': current += '\\'; break;
                case 'n': current += '\n'; break;
                case '{': current += '{'; break;
                case '}': current += '}'; break;
                default: fail(std::string("unknown escape \\") + e);
                }
            } else if (c == '{') {
                // The name runs to the first '}', so "{a b}" or "{1x}" is refused, not read as
                // text.
                const size_t close = m_text.find('}', m_pos);
                if (close == std::string::npos)
                    fail("'{' without '}' (write \\{ for a brace)");
                const std::string name = m_text.substr(m_pos, close - m_pos);
                if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))
                    || !std::all_of(name.begin(), name.end(), [](char ch) {
                           return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_';
                       }))
                    fail("'{" + name + "}' is no placeholder (write \\{ for a brace)");
                flush();
                pieces.push_back({true, name});
                m_pos = close + 1;
            } else if (c == '}') {
                fail("'}' without '{' (write \\} for a brace)");
            } else {
                current += c;
            }
        }
        flush();
        return pieces;
    }

private:
    std::string m_path;
    int m_line;
    const std::string &m_text;
    size_t m_pos = 0;
};

// After a first word starting with a letter, "one, other: ..." goes on with ',' or ':', while
// "count(n: int) ..." or "files plural(n)" go on otherwise.
bool isFormLine(const std::string &text)
{
    // A label (or labels) followed by ":"; a key line goes on with "=", "(" or a clause.
    size_t pos = text.find_first_not_of(" \t");
    if (pos == std::string::npos || !std::isalpha(static_cast<unsigned char>(text[pos])))
        return false;
    while (pos < text.size() && (std::isalnum(static_cast<unsigned char>(text[pos])) || text[pos] == '_'))
        ++pos;
    pos = text.find_first_not_of(" \t", pos);
    return pos != std::string::npos && (text[pos] == ':' || text[pos] == ',');
}

std::string location(const std::string &path, int line)
{
    return path + ":" + std::to_string(line) + ": ";
}

// Validates a finished entry, then sorts its forms by labels with one before other at each
// position, so plural(a, b) ends as (one, one), (one, other), (other, one), (other, other).
void checkEntry(const std::string &path, Entry &entry)
{
    const std::string where = location(path, entry.line) + "'" + entry.key + "': ";
    std::set<std::string> names;
    for (const Param &p : entry.params)
        if (!names.insert(p.name).second)
            throw SourceError(where + "parameter '" + p.name + "' declared twice");
    std::set<std::string> selectors;
    for (const std::string &name : entry.plural) {
        const Param *p = entry.param(name);
        if (!p)
            throw SourceError(where + "plural count '" + name + "' is no parameter");
        if (p->type != ParamType::Int)
            throw SourceError(where + "plural count '" + name + "' must be an int");
        if (!selectors.insert(name).second)
            throw SourceError(where + "plural count '" + name + "' given twice");
    }
    // One form per combination of labels: plural(n) needs 2, plural(a, b) needs 4. As each form
    // has one label per count and repeats are refused below, the right count means every
    // combination is present, which Entry::form relies on.
    const size_t expected = size_t(1) << entry.plural.size();
    if (entry.plural.empty() && entry.forms.size() != 1)
        throw SourceError(where + "a text without plural() needs exactly one '= \"...\"'");
    if (entry.forms.size() != expected)
        throw SourceError(where + "needs " + std::to_string(expected) + " plural forms, has "
                          + std::to_string(entry.forms.size()));
    std::set<std::vector<bool>> seen;
    // Plural counts start as used, so they need not appear as placeholders and unused() may not
    // name one.
    std::set<std::string> used(entry.plural.begin(), entry.plural.end());
    for (const Form &form : entry.forms) {
        if (!seen.insert(form.others).second)
            throw SourceError(location(path, form.line) + "'" + entry.key + "': plural form given twice");
        for (const Piece &piece : form.pieces) {
            if (!piece.isParam)
                continue;
            if (!entry.param(piece.text))
                throw SourceError(location(path, form.line) + "'" + entry.key + "': unknown placeholder {"
                                  + piece.text + "}");
            used.insert(piece.text);
        }
    }
    // Naming a parameter twice in unused() fails on the second, which is already in `used`.
    for (const std::string &name : entry.unused) {
        if (!entry.param(name))
            throw SourceError(where + "unused() names '" + name + "', which is no parameter");
        if (used.count(name))
            throw SourceError(where + "unused() names '" + name + "', which the text uses");
        used.insert(name);
    }
    for (const Param &p : entry.params)
        if (!used.count(p.name))
            throw SourceError(where + "placeholder {" + p.name + "} appears in no form (or list it in unused())");
    std::sort(entry.forms.begin(), entry.forms.end(),
              [](const Form &a, const Form &b) { return a.others < b.others; });
}

// Names and types in order, so renaming, reordering or retyping a parameter is a mismatch;
// plural() and unused() take no part.
std::string signature(const Entry &entry)
{
    if (!entry.hasParams)
        return "(no parameters)";
    std::string text = "(";
    for (size_t i = 0; i < entry.params.size(); ++i) {
        if (i)
            text += ", ";
        text += entry.params[i].name + (entry.params[i].type == ParamType::Int ? ": int" : ": text");
    }
    return text + ")";
}

} // namespace

const Param *Entry::param(const std::string &name) const
{
    for (const Param &p : params)
        if (p.name == name)
            return &p;
    return nullptr;
}

const Form &Entry::form(const std::vector<bool> &others) const
{
    for (const Form &f : forms)
        if (f.others == others)
            return f;
    throw std::logic_error("missing plural form");
}

CatalogFile readCatalogFile(const std::string &path, const std::string &language)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw SourceError(path + ": cannot open");
    CatalogFile file;
    file.path = path;
    file.language = language;
    std::string text;
    int number = 0;
    Entry *open = nullptr; // the entry whose plural forms follow
    // Checking waits for closing because a plural entry's forms arrive on later lines.
    auto close = [&] {
        if (open)
            checkEntry(path, *open);
        open = nullptr;
    };
    while (std::getline(in, text)) {
        ++number;
        // getline leaves the '\r' of a CRLF line end, so dropping it makes such files read like LF
        // ones.
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        // A UTF-8 byte-order mark before the first line is dropped so the first key starts with
        // its letter.
        if (number == 1 && text.rfind("\xEF\xBB\xBF", 0) == 0)
            text.erase(0, 3);
        LineReader line(path, number, text);
        if (line.atEnd())
            continue;
        if (isFormLine(text)) {
            if (!open)
                line.fail("plural form outside a message with plural()");
            Form form;
            form.line = number;
            do {
                const std::string label = line.identifier();
                if (label != "one" && label != "other")
                    line.fail("unknown plural form '" + label + "' (only one and other)");
                // One flag per label, true for other: "one, other:" gives {false, true} for the
                // first and second plural count.
                form.others.push_back(label == "other");
            } while (line.accept(','));
            line.expect(':');
            if (form.others.size() != open->plural.size())
                line.fail("form needs " + std::to_string(open->plural.size()) + " labels, one per plural count");
            form.pieces = line.quotedText();
            if (!line.atEnd())
                line.fail("unexpected text after the closing quote");
            open->forms.push_back(std::move(form));
            continue;
        }
        // Also clears `open` before the next push_back can move the entries it points into.
        close();
        Entry entry;
        entry.line = number;
        entry.key = line.identifier();
        if (line.accept('(')) {
            entry.hasParams = true;
            do {
                Param p;
                p.name = line.identifier();
                line.expect(':');
                const std::string type = line.identifier();
                if (type == "int")
                    p.type = ParamType::Int;
                else if (type == "text")
                    p.type = ParamType::Text;
                else
                    line.fail("unknown parameter type '" + type + "' (int or text)");
                entry.params.push_back(p);
            } while (line.accept(','));
            line.expect(')');
        }
        while (line.peekIdentifier()) {
            const std::string clause = line.identifier();
            if (clause == "plural")
                entry.plural = line.nameList();
            else if (clause == "unused")
                entry.unused = line.nameList();
            else
                line.fail("unknown clause '" + clause + "' (plural or unused)");
        }
        const bool hasText = line.accept('=');
        if (hasText) {
            // With plural(), the forms must come on following lines, not after '='.
            if (!entry.plural.empty())
                line.fail("a message with plural() takes its forms on the following lines");
            Form form;
            form.line = number;
            form.pieces = line.quotedText();
            entry.forms.push_back(std::move(form));
        }
        if (!line.atEnd())
            line.fail("unexpected text at the end of the line");
        // An entry with neither a text nor plural() would have no forms.
        if (!hasText && entry.plural.empty())
            line.fail("expected '= \"text\"' or plural(...)");
        if (file.index.count(entry.key))
            line.fail("key '" + entry.key + "' given twice");
        file.index[entry.key] = file.entries.size();
        file.entries.push_back(std::move(entry));
        open = &file.entries.back();
        // A one-line entry is complete, so it is checked now and a form line after it finds no
        // open entry.
        if (hasText)
            close();
    }
    // Checks the last entry, which may still hold plural forms when the file ends.
    close();
    return file;
}

std::vector<std::string> compareWithReference(const CatalogFile &reference, const CatalogFile &file)
{
    std::vector<std::string> problems;
    for (const Entry &ref : reference.entries) {
        const auto it = file.index.find(ref.key);
        if (it == file.index.end()) {
            problems.push_back(file.path + ":1: missing key '" + ref.key + "' (" + reference.language + " has it)");
            continue;
        }
        const Entry &entry = file.entries[it->second];
        if (signature(entry) != signature(ref))
            problems.push_back(location(file.path, entry.line) + "'" + ref.key + "' takes " + signature(entry) + ", "
                               + reference.language + " takes " + signature(ref));
    }
    for (const Entry &entry : file.entries)
        if (!reference.index.count(entry.key))
            problems.push_back(location(file.path, entry.line) + "unknown key '" + entry.key + "' (not in "
                               + reference.language + ")");
    return problems;
}

} // namespace kelvara::l10n::gen
