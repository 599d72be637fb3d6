#pragma once

#include <array>
#include <optional>
#include <stdexcept>

#include <QByteArray>
#include <QDebug>
#include <QList>
#include <QString>

namespace kelvara::exchange {

// The file formats, in the order of the open dialog's extension list and of the search by
// file name.
enum class ExchangeFormat { rebrickableCsv, brickLinkXml, brickStore };
inline constexpr std::array<ExchangeFormat, 3> exchangeFormats
    = {ExchangeFormat::rebrickableCsv, ExchangeFormat::brickLinkXml, ExchangeFormat::brickStore};

// Lower case, without the dot: "csv", "xml", "bsx".
QString extensionOf(ExchangeFormat format);
// The format whose extension equals the last dot-separated piece of the file name (folders
// removed, case ignored); none when no format has it. A name without a dot is taken whole.
std::optional<ExchangeFormat> exchangeFormatFromFileName(const QString &fileName);

// One lot of an exchange file. Colours are Rebrickable ids: the BrickLink readers have
// converted them already, the writers convert them back.
struct ExchangeLot
{
    // Exactly as the file or the archive has it.
    QString partNum;
    int colorId = 0;
    // At least 1 in what a reader returns.
    qint64 quantity = 0;
    // "N", "U", or none when the file does not say.
    std::optional<QString> condition;
    // The place text: the path of the lot's place on export, the file's remarks on import.
    QString remarks;
    QString notes;
    // The catalogue name of the part; only the BrickStore writer writes it.
    QString name;

    bool operator==(const ExchangeLot &) const = default;
};

QDebug operator<<(QDebug debug, const ExchangeLot &lot);

// A BrickLink colour of a file that has no Rebrickable id: as the file writes it (a number in
// plain decimal), and how many of the file's lots have it.
struct UnknownColor
{
    QString color;
    qsizetype lots = 0;

    bool operator==(const UnknownColor &) const = default;
};

struct ExchangeReadResult
{
    QList<ExchangeLot> lots;     // in file order
    bool isWantedList = false;   // a BrickLink XML wanted list
    // What was left out, by kind, for the import dialog to say:
    qsizetype skippedItems = 0;  // not parts (sets, minifigures…), or excluded in the file
    qsizetype unknownColors = 0; // BrickLink colours without a Rebrickable id
    // Those colours, each once, in the order of their first lot.
    QList<UnknownColor> unknownColorLots;
    qsizetype zeroQuantity = 0;  // a quantity below 1
    // A part number of nothing but characters a file cannot carry (see isExchangeablePartNumber).
    qsizetype invalidItems = 0;

    // The sum of the lots' quantities; a reader refuses a file whose sum would not fit.
    qint64 pieces() const;
};

struct ExchangeWriteResult
{
    QString text;                // the whole file
    qsizetype written = 0;       // lots in the text; for the CSV every lot written, summed or not
    qsizetype skippedColors = 0; // lots left out: colour without a BrickLink id
    qsizetype skippedParts = 0;  // lots left out: a part number no file can carry
};

// Why a file cannot be read. Each kind is a text of the message catalogue; `detail` fills the
// one placeholder of the kinds that have one.
enum class ExchangeError {
    notUtf8,            // detail: the byte offset, for the log only
    xmlNulCharacter,    // detail: the byte offset, for the log only
    xmlMalformed,       // detail: the byte offset, for the log only
    xmlMismatchedTag,   // detail: the byte offset, for the log only
    xmlNoElement,
    xmlEntityDeclaration,
    xmlForbiddenReference, // detail: the reference as written
    missingInventory,
    notBrickStore,
    itemWithoutPartNumber,
    emptyFile,
    missingColumns,
    semicolonSeparated, // detail: the header line as written
    invalidRow,         // detail: the row's cells joined with ","
    tooManyPieces,
    fileMissing,        // the chosen file is gone
    fileUnreadable,     // the system refused to read it; detail: its reason, for the log only
};

// A file that cannot be read: its kind for the user's language, and the fixed Italian
// diagnostic (what() and message()) for the debug log.
class ExchangeFormatError : public std::runtime_error
{
public:
    explicit ExchangeFormatError(ExchangeError kind, const QString &detail = QString());
    ExchangeError kind() const { return m_kind; }
    QString detail() const { return m_detail; }
    QString message() const { return QString::fromUtf8(what()); }

    // The diagnostic of a kind, as the Italian message catalogue words it too.
    static QString italianText(ExchangeError kind, const QString &detail);

private:
    ExchangeError m_kind;
    QString m_detail;
};

// The readers and writers hold no state: a large file can be read or written on a worker
// thread.

// Reads the decoded text of a file. Throws ExchangeFormatError.
ExchangeReadResult readExchange(ExchangeFormat format, const QString &text);
// Reads the bytes of a file as UTF-8; bytes that are not UTF-8 fail as a format error
// instead of turning into replacement characters. Throws ExchangeFormatError.
ExchangeReadResult readExchangeFile(ExchangeFormat format, const QByteArray &bytes);

// The lots as a file of the format. Never fails.
ExchangeWriteResult writeExchange(ExchangeFormat format, const QList<ExchangeLot> &lots);
// The lots as a BrickLink XML wanted list: notes in REMARKS, no condition for none.
ExchangeWriteResult writeBrickLinkWantedList(const QList<ExchangeLot> &lots);

} // namespace kelvara::exchange
