#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

// The message files of the catalogue, read by the build-time generator.
namespace kelvara::l10n::gen {

struct SourceError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

enum class ParamType { Int, Text };

struct Param
{
    std::string name;
    ParamType type = ParamType::Text;
};

// A piece of a text: constant characters, or the value of a parameter.
struct Piece
{
    bool isParam = false;
    std::string text; // the characters, or the parameter's name
};

// One complete text of an entry, for one combination of plural forms.
struct Form
{
    std::vector<bool> others; // per plural parameter: false = one-form, true = other-form
    std::vector<Piece> pieces;
    int line = 0;
};

struct Entry
{
    std::string key;
    bool hasParams = false;
    std::vector<Param> params;
    std::vector<std::string> plural; // the int parameters whose count picks the form
    std::vector<std::string> unused; // parameters this language deliberately leaves out
    std::vector<Form> forms;         // one form, or 2^plural.size() forms
    int line = 0;

    const Param *param(const std::string &name) const;
    // The form for the given choices (forms are stored in label order).
    const Form &form(const std::vector<bool> &others) const;
};

struct CatalogFile
{
    std::string path;
    std::string language;
    std::vector<Entry> entries;
    std::map<std::string, size_t> index; // key -> position in entries
};

// Reads and checks one language file; throws SourceError with "path:line: message".
CatalogFile readCatalogFile(const std::string &path, const std::string &language);

// Checks that every file has the keys, parameters and plural forms of the reference file.
// Returns the problems found, each as "path:line: message".
std::vector<std::string> compareWithReference(const CatalogFile &reference, const CatalogFile &file);

} // namespace kelvara::l10n::gen
