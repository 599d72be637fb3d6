#include "data/db/utf8_text.h"

#include <QStringDecoder>

namespace kelvara::db {

QString utf8Text(QByteArrayView utf8)
{
    // Nearly every text starts otherwise, and fromUtf8 reads it fastest.
    if (!utf8.startsWith(QByteArrayView("\xEF\xBB\xBF")))
        return QString::fromUtf8(utf8);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(utf8);
}

} // namespace kelvara::db
