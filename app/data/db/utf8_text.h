#pragma once

#include <QByteArrayView>
#include <QString>

namespace kelvara::db {

// The text of UTF-8 bytes with every character they hold. QString::fromUtf8 drops a U+FEFF at
// their start as a byte-order mark, where in a stored value, or in a value of a file after the
// file's own mark, it is a character of the text.
QString utf8Text(QByteArrayView utf8);

} // namespace kelvara::db
