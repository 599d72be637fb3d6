#pragma once

#include <optional>

#include <QString>

namespace kelvara::labels {

// The text of a label's QR code: "kelvara://loc/" and the percent-encoded place id. It holds
// nothing but the id, so a label stays valid when its place is renamed, moved or refilled.
class LabelUri
{
public:
    LabelUri() = delete;

    // The id encoded as a URI component: all but A-Z a-z 0-9 - _ . ! ~ * ' ( ) as escaped
    // UTF-8 bytes. Place ids (UUIDs) pass unchanged.
    static QString forLocation(const QString &id);

    // The place id of a label URI, or none for any other text (nothing here is an error: a
    // scanner types whatever it reads). The text is read in its compatibility form, so that one
    // typed in full width reads as the plain one; blanks around it are ignored, scheme and host
    // in any letter case, and an id that is a UUID too, which is given in lower case; the path
    // must hold exactly one non-empty segment; a query or a fragment does not matter.
    static std::optional<QString> locationId(const QString &text);
};

} // namespace kelvara::labels
