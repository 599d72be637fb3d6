// Build-time tool: reads the language files of the message catalogue, checks that they agree,
// and writes the C++ classes of the catalogue.
//
// Usage: kelvara_l10n_generator <output dir> <reference language> <lang>=<file> ...

#include "catalog_file.h"

#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

using namespace kelvara::l10n::gen;

namespace {

const std::set<std::string> &cppKeywords()
{
    static const std::set<std::string> words = {
        "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break", "case",
        "catch", "char", "char8_t", "char16_t", "char32_t", "class", "compl", "concept", "const", "consteval",
        "constexpr", "constinit", "const_cast", "continue", "co_await", "co_return", "co_yield", "decltype",
        "default", "delete", "do", "double", "dynamic_cast", "else", "enum", "explicit", "export", "extern",
        "false", "float", "for", "friend", "goto", "if", "inline", "int", "long", "mutable", "namespace", "new",
        "noexcept", "not", "not_eq", "nullptr", "operator", "or", "or_eq", "private", "protected", "public",
        "register", "reinterpret_cast", "requires", "return", "short", "signed", "sizeof", "static",
        "static_assert", "static_cast", "struct", "switch", "template", "this", "thread_local", "throw", "true",
        "try", "typedef", "typeid", "typename", "union", "unsigned", "using", "virtual", "void", "volatile",
        "wchar_t", "while", "xor", "xor_eq",
        // Names the generated code itself uses.
        "form", "localeName", "of", "delegate", "emit", "signals", "slots"};
    return words;
}

// A key or parameter as a C++ name: keywords get a trailing underscore ("export" -> "export_").
std::string cppName(const std::string &name)
{
    return cppKeywords().count(name) ? name + "_" : name;
}

std::string className(const std::string &language)
{
    std::string name = "AppLocalizations" + language;
    name[16] = char(std::toupper(static_cast<unsigned char>(name[16])));
    return name;
}

std::string cppString(const std::string &text)
{
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out + "\"";
}

std::string parameterList(const Entry &entry)
{
    std::string text;
    for (size_t i = 0; i < entry.params.size(); ++i) {
        if (i)
            text += ", ";
        const Param &p = entry.params[i];
        text += (p.type == ParamType::Int ? "qint64 " : "const QString &") + cppName(p.name);
    }
    return text;
}

std::string declaration(const Entry &entry)
{
    return "QString " + cppName(entry.key) + "(" + parameterList(entry) + ") const";
}

// The expression that joins a form's pieces; a value is never searched for placeholders.
std::string joinExpression(const Entry &entry, const Form &form)
{
    std::vector<std::string> parts;
    for (const Piece &piece : form.pieces) {
        if (!piece.isParam)
            parts.push_back("QStringLiteral(" + cppString(piece.text) + ")");
        else if (entry.param(piece.text)->type == ParamType::Int)
            parts.push_back("formatInteger(localeName(), " + cppName(piece.text) + ")");
        else
            parts.push_back(cppName(piece.text));
    }
    if (parts.empty())
        return "QString()";
    if (parts.size() == 1)
        return parts.front().rfind("QString", 0) == 0 ? parts.front() : "QString(" + parts.front() + ")";
    std::string text = parts.front().rfind("QString", 0) == 0 ? parts.front() : "QString(" + parts.front() + ")";
    for (size_t i = 1; i < parts.size(); ++i)
        text += " + " + parts[i];
    return text;
}

void writeIfChanged(const std::string &path, const std::string &content)
{
    {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::stringstream old;
            old << in.rdbuf();
            if (old.str() == content)
                return;
        }
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out)
        throw SourceError(path + ": cannot write");
}

const char *kBanner = "// Generated from the language files by kelvara_l10n_generator: do not edit.\n";

std::string baseHeader(const CatalogFile &reference, const std::vector<std::string> &languages)
{
    std::ostringstream out;
    out << kBanner << "#pragma once\n\n#include <QString>\n\nclass QObject;\n\nnamespace kelvara::l10n {\n\n"
        << "class AppLocalizationsDelegate;\n\n"
        << "// The message catalogue: one accessor per fixed text, one method per message.\n"
        << "class AppLocalizations\n{\npublic:\n"
        << "    explicit AppLocalizations(const QString &localeName) : m_localeName(localeName) {}\n"
        << "    virtual ~AppLocalizations() = default;\n"
        << "    AppLocalizations(const AppLocalizations &) = delete;\n"
        << "    AppLocalizations &operator=(const AppLocalizations &) = delete;\n\n"
        << "    // The bare language code of the catalogue (\"de\", \"en\", ...).\n"
        << "    const QString &localeName() const { return m_localeName; }\n\n"
        << "    // The catalogue of the nearest localisation scope above the context; stops the program when\n"
        << "    // there is none (a programming error).\n"
        << "    static const AppLocalizations &of(const QObject *context);\n\n"
        << "    static const AppLocalizationsDelegate delegate;\n\n";
    for (const Entry &entry : reference.entries)
        out << "    virtual " << declaration(entry) << " = 0;\n";
    out << "\nprivate:\n    QString m_localeName;\n};\n\n";
    out << "// The languages of the catalogue, in the order of the files it is generated from.\n"
        << "inline constexpr const char *kCatalogLanguages[] = {";
    for (size_t i = 0; i < languages.size(); ++i)
        out << (i ? ", " : "") << '"' << languages[i] << '"';
    out << "};\n\n} // namespace kelvara::l10n\n";
    return out.str();
}

std::string languageHeader(const CatalogFile &file)
{
    std::ostringstream out;
    const std::string cls = className(file.language);
    out << kBanner << "#pragma once\n\n#include \"l10n/app_localizations.h\"\n\nnamespace kelvara::l10n {\n\n"
        << "class " << cls << " final : public AppLocalizations\n{\npublic:\n"
        << "    explicit " << cls << "(const QString &localeName = QStringLiteral(\"" << file.language
        << "\")) : AppLocalizations(localeName) {}\n\n";
    for (const Entry &entry : file.entries)
        out << "    " << declaration(entry) << " override;\n";
    out << "};\n\n} // namespace kelvara::l10n\n";
    return out.str();
}

std::string languageSource(const CatalogFile &file, const CatalogFile &reference)
{
    std::ostringstream out;
    const std::string cls = className(file.language);
    out << kBanner << "#include \"l10n/app_localizations_" << file.language << ".h\"\n\n"
        << "#include \"l10n/number_format.h\"\n\n"
        << "namespace kelvara::l10n {\n";
    // Definitions in the reference order keep the files easy to compare.
    for (const Entry &ref : reference.entries) {
        const Entry &entry = file.entries[file.index.at(ref.key)];
        out << "\nQString " << cls << "::" << cppName(entry.key) << "(" << parameterList(entry) << ") const\n{\n";
        for (const std::string &name : entry.unused)
            out << "    Q_UNUSED(" << cppName(name) << ");\n";
        if (entry.plural.empty()) {
            out << "    return " << joinExpression(entry, entry.forms.front()) << ";\n}\n";
            continue;
        }
        // The one-form for a count of exactly 1, the other-form for every other count.
        out << "    const int form = ";
        for (size_t i = 0; i < entry.plural.size(); ++i)
            out << (i ? " + " : "") << "(" << cppName(entry.plural[i]) << " == 1 ? 0 : "
                << (1 << (entry.plural.size() - 1 - i)) << ")";
        out << ";\n    switch (form) {\n";
        for (size_t f = 0; f < entry.forms.size(); ++f)
            out << "    case " << f << ":\n        return " << joinExpression(entry, entry.forms[f]) << ";\n";
        out << "    }\n    return QString();\n}\n";
    }
    out << "\n} // namespace kelvara::l10n\n";
    return out.str();
}

// Sample values for the generated plural cases: counts 0, 1 and 2 for each plural count, 12345 for
// another int, and "[name]" for a text.
void sampleCalls(const CatalogFile &file, const Entry &entry, std::ostream &out)
{
    const size_t n = entry.plural.size();
    size_t combos = 1;
    for (size_t i = 0; i < n; ++i)
        combos *= 3;
    for (size_t c = 0; c < combos; ++c) {
        std::vector<int> counts(n);
        size_t rest = c;
        for (size_t i = n; i-- > 0;) {
            counts[i] = int(rest % 3);
            rest /= 3;
        }
        auto countOf = [&](const std::string &name) -> long {
            for (size_t i = 0; i < n; ++i)
                if (entry.plural[i] == name)
                    return counts[i];
            return 12345;
        };
        std::string args, label;
        for (const Param &p : entry.params) {
            if (!args.empty())
                args += ", ";
            if (p.type == ParamType::Int)
                args += std::to_string(countOf(p.name));
            else
                args += "QStringLiteral(\"[" + p.name + "]\")";
        }
        std::vector<bool> others;
        for (size_t i = 0; i < n; ++i) {
            others.push_back(counts[i] != 1);
            label += (i ? "," : "") + entry.plural[i] + "=" + std::to_string(counts[i]);
        }
        // Counts are written as the language groups them; the text runs are compared as given.
        std::string expected, literal;
        const auto flush = [&] {
            if (literal.empty())
                return;
            expected += (expected.empty() ? "QString(QStringLiteral(" : " + QStringLiteral(") + cppString(literal)
                + (expected.empty() ? "))" : ")");
            literal.clear();
        };
        for (const Piece &piece : entry.form(others).pieces) {
            if (!piece.isParam) {
                literal += piece.text;
            } else if (entry.param(piece.text)->type == ParamType::Int) {
                flush();
                const std::string count = "::kelvara::l10n::formatInteger(QStringLiteral(\"" + file.language + "\"), "
                    + std::to_string(countOf(piece.text)) + ")";
                expected += expected.empty() ? "QString(" + count + ")" : " + " + count;
            } else {
                literal += "[" + piece.text + "]";
            }
        }
        flush();
        if (expected.empty())
            expected = "QString()";
        out << "    {\"" << file.language << "\", \"" << entry.key << "\", \"" << label
            << "\", [](const AppLocalizations &l) { return l." << cppName(entry.key) << "(" << args
            << "); }, [] { return " << expected << "; }},\n";
    }
}

std::string pluralCases(const std::vector<CatalogFile> &files)
{
    std::ostringstream out;
    out << kBanner
        << "// Every plural message of every language with the counts 0, 1 and 2, and the text the\n"
        << "// language file gives for them. Rows: {language, key, counts, call, expected}; the call and\n"
        << "// the expected text are functions, so that the table needs no code to be built.\n";
    for (const CatalogFile &file : files)
        for (const Entry &entry : file.entries)
            if (!entry.plural.empty())
                sampleCalls(file, entry, out);
    return out.str();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::cerr << "usage: kelvara_l10n_generator <output dir> <reference language> <lang>=<file> ...\n";
        return 2;
    }
    const std::string outDir = argv[1];
    const std::string referenceLanguage = argv[2];
    try {
        std::vector<CatalogFile> files;
        std::vector<std::string> languages;
        for (int i = 3; i < argc; ++i) {
            const std::string arg = argv[i];
            const size_t eq = arg.find('=');
            if (eq == std::string::npos)
                throw SourceError("argument '" + arg + "' is not <lang>=<file>");
            languages.push_back(arg.substr(0, eq));
            files.push_back(readCatalogFile(arg.substr(eq + 1), arg.substr(0, eq)));
        }
        const CatalogFile *reference = nullptr;
        for (const CatalogFile &file : files)
            if (file.language == referenceLanguage)
                reference = &file;
        if (!reference)
            throw SourceError("no file for the reference language '" + referenceLanguage + "'");
        std::vector<std::string> problems;
        for (const CatalogFile &file : files)
            for (const std::string &problem : compareWithReference(*reference, file))
                problems.push_back(problem);
        if (!problems.empty()) {
            for (const std::string &problem : problems)
                std::cerr << problem << "\n";
            std::cerr << problems.size() << " problem(s) in the message catalogue\n";
            return 1;
        }
        writeIfChanged(outDir + "/app_localizations.h", baseHeader(*reference, languages));
        for (const CatalogFile &file : files) {
            writeIfChanged(outDir + "/app_localizations_" + file.language + ".h", languageHeader(file));
            writeIfChanged(outDir + "/app_localizations_" + file.language + ".cpp", languageSource(file, *reference));
        }
        writeIfChanged(outDir + "/app_localizations_cases.inc", pluralCases(files));
    } catch (const std::exception &e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
