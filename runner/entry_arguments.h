#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <QStringList>

namespace kelvara::runner {

// The longest text utf8FromUtf16 converts, in UTF-16 units (the longest command line Windows
// accepts).
inline constexpr std::size_t maxUtf16Units = 32767;

// The UTF-8 form of a UTF-16 text of `length` units, of which at most maxUtf16Units are taken.
// Empty for no text and for text that is not valid UTF-16 (an unpaired surrogate, also one left
// unpaired by the limit).
std::string utf8FromUtf16(const char16_t *text, std::size_t length);

// Whether the bytes are valid UTF-8.
bool isValidUtf8(const std::string &bytes);

// The arguments handed to the application's entry, after the program's own name, each in UTF-8,
// with an argv-style array over them (ending with a null pointer).
class EntryArguments
{
public:
    explicit EntryArguments(std::vector<std::string> arguments);
    // Moving keeps the strings where the array points; a copy would not.
    EntryArguments(EntryArguments &&) = default;
    EntryArguments(const EntryArguments &) = delete;
    EntryArguments &operator=(const EntryArguments &) = delete;

    // From argv as the application object left it (Qt's own options removed): each argument's
    // bytes, or the empty text when they are not UTF-8.
    static EntryArguments fromArgv(int argc, const char *const *argv);
    // From the arguments Qt read as UTF-16 (on Windows from the wide command line).
    static EntryArguments fromUtf16(const QStringList &arguments);

    const std::vector<std::string> &values() const { return m_values; }
    int argc() const { return int(m_values.size()); }
    char **argv() { return m_pointers.data(); }

private:
    std::vector<std::string> m_values;
    std::vector<char *> m_pointers;
};

} // namespace kelvara::runner
