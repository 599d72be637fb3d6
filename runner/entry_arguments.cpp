/*
 * Turns program arguments into UTF-8 strings, from either argv bytes or a UTF-16 list; both paths
 * skip the program name and put an empty string in place of any argument that isn't valid, so the
 * positions stay the same. EntryArguments owns those strings and an argv-style array of pointers
 * into them.
 */
#include "entry_arguments.h"

#include <algorithm>

#include <QStringDecoder>
#include <QStringView>

namespace kelvara::runner {

std::string utf8FromUtf16(const char16_t *text, std::size_t length)
{
    if (!text)
        return {};
    // Text past maxUtf16Units is cut off; a cut through a surrogate pair leaves a high surrogate
    // last, which the loop refuses.
    const QStringView units(text, qsizetype(std::min(length, maxUtf16Units)));
    // Qt would write U+FFFD for an unpaired surrogate; such a text is refused instead.
    for (qsizetype i = 0; i < units.size(); ++i) {
        if (units[i].isLowSurrogate())
            return {};
        if (units[i].isHighSurrogate()) {
            if (i + 1 == units.size() || !units[i + 1].isLowSurrogate())
                return {};
            ++i;
        }
    }
    return units.toUtf8().toStdString();
}

bool isValidUtf8(const std::string &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding is lazy: it runs when the result becomes a text.
    const QString text = decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    return !decoder.hasError();
}

EntryArguments::EntryArguments(std::vector<std::string> arguments)
    : m_values(std::move(arguments))
{
    // The pointers aim into m_values' own buffers, which are not changed after this.
    for (std::string &value : m_values)
        m_pointers.push_back(value.data());
    // A trailing null closes the array, as argv ends.
    m_pointers.push_back(nullptr);
}

EntryArguments EntryArguments::fromArgv(int argc, const char *const *argv)
{
    std::vector<std::string> values;
    for (int i = 1; i < argc; ++i) {
        std::string bytes(argv[i]);
        // An empty string keeps the argument's place.
        values.push_back(isValidUtf8(bytes) ? std::move(bytes) : std::string());
    }
    return EntryArguments(std::move(values));
}

EntryArguments EntryArguments::fromUtf16(const QStringList &arguments)
{
    std::vector<std::string> values;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        values.push_back(utf8FromUtf16(reinterpret_cast<const char16_t *>(argument.utf16()), std::size_t(argument.size())));
    }
    return EntryArguments(std::move(values));
}

} // namespace kelvara::runner
