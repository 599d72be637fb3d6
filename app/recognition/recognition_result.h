#pragma once

#include <optional>
#include <stdexcept>

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

namespace kelvara::recognition {

// Why a recognition failed. what() is the text the screens show after "Recognition failed: ".
class RecognitionError : public std::runtime_error
{
public:
    enum class Kind {
        timeout,  // no head in time, or the whole answer took too long
        network,  // a transport or TLS failure, in the HTTP layer's own words
        http,     // a status other than 200: "HTTP 503"
        tooLarge, // an answer past the size cap
        format,   // not UTF-8 or not JSON
        type,     // JSON of the wrong shape: the whole answer is refused
    };

    RecognitionError(Kind kind, const QString &message, const QUrl &url = QUrl(), int status = 0);

    Kind kind() const { return m_kind; }
    QString message() const { return m_message; }
    // The address of the request, when the failure came from one.
    QUrl url() const { return m_url; }
    // The answer's status for `http`, else 0.
    int status() const { return m_status; }

private:
    Kind m_kind;
    QString m_message;
    QUrl m_url;
    int m_status;
};

// One part that the service proposes.
struct RecognizedPart
{
    // The service's part number: the catalogue's numbering, perhaps in another letter case.
    QString id{};
    QString name{};
    // The service's picture of the part, as it sent it; load it only through loadableImgUrl().
    QString imgUrl{};
    std::optional<QString> category{};
    // 0 to 1.
    double score = 0;

    // imgUrl when the program may load it (https, or http to this computer); empty otherwise,
    // so an answer cannot point the views at a local file or another scheme.
    QString loadableImgUrl() const;

    bool operator==(const RecognizedPart &) const = default;
};

// One colour that the service proposes, by its BrickLink id.
struct RecognizedColor
{
    int id = 0;
    double score = 0;

    // The catalogue (Rebrickable) colour, through the exchange formats' colour table; none when
    // the table lacks the BrickLink id.
    std::optional<int> colorId() const;

    bool operator==(const RecognizedColor &) const = default;
};

// What the service answered, each list in its own ranking (never re-sorted).
struct RecognitionResult
{
    QList<RecognizedPart> parts{};
    QList<RecognizedColor> colors{};

    // Reads the service's answer: parts from "items" (entries of another "type", such as sets
    // and figures, skipped), colours from "colors" (ids that are not digits alone skipped). A
    // value of the wrong type anywhere throws RecognitionError (type): no partial result.
    static RecognitionResult fromJson(const QJsonObject &json);

    bool operator==(const RecognitionResult &) const = default;
};

} // namespace kelvara::recognition
