/*
 * Serves a local image recognition endpoint for tests over HttpTestServer: uploads to `path` are
 * parsed with parseMultipartForm and answered with the preset reply or sampleAnswer(), and GET
 * /images/<id>.png returns a picture drawn for that id. The sample answer's image links come from
 * server.url(), so it is built per request, once the server listens. uploads() runs the server's
 * recorded POSTs through the same parser, so tests can inspect what the client sent.
 */
#include "support/fake_brickognize.h"

#include <algorithm>

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

namespace kelvara::test {

namespace {

// The value of `key` in a header value like `form-data; name="x"; filename="a.jpg"`.
std::optional<QByteArray> headerParameter(const QByteArray &value, const QByteArray &key)
{
    // Splits on ';' and trims each piece, so a leading `form-data` without '=' is skipped; the key
    // is compared lower-cased, so callers pass it in lower case. For `form-data; name="x";
    // filename="a.jpg"` and key "filename" the result is a.jpg; the first matching piece wins.
    for (QByteArray piece : value.split(';')) {
        piece = piece.trimmed();
        const qsizetype equals = piece.indexOf('=');
        if (equals < 0 || piece.left(equals).trimmed().toLower() != key)
            continue;
        QByteArray text = piece.mid(equals + 1).trimmed();
        // Quotes are stripped only when both ends have one, so `""` becomes an empty value, still
        // present, while a lone `"` is kept as is.
        if (text.size() >= 2 && text.startsWith('"') && text.endsWith('"'))
            text = text.mid(1, text.size() - 2);
        return text;
    }
    return std::nullopt;
}

// One row of the sample catalogue: id, display name and category, copied into each sample item.
struct CommonPart
{
    const char *id;
    const char *name;
    const char *category;
};

const CommonPart commonParts[] = {
    {"3001", "Brick 2 x 4", "Brick"},
    {"3003", "Brick 2 x 2", "Brick"},
    {"3004", "Brick 1 x 2", "Brick"},
    {"3010", "Brick 1 x 4", "Brick"},
    {"3020", "Plate 2 x 4", "Plate"},
    {"3022", "Plate 2 x 2", "Plate"},
    {"3023", "Plate 1 x 2", "Plate"},
    {"3062b", "Brick, Round 1 x 1 Open Stud", "Brick, Round"},
    {"3069b", "Tile 1 x 2 with Groove", "Tile"},
    {"2780", "Technic, Pin with Friction Ridges Lengthwise and Center Slots", "Technic, Pin"},
};

// BrickLink colours: Red, Black, White, Light Bluish Gray, Blue, Yellow.
const std::pair<int, const char *> commonColors[] = {{5, "Red"},  {11, "Black"}, {1, "White"},
                                                     {86, "Light Bluish Gray"}, {7, "Blue"}, {3, "Yellow"}};

// A 160 by 120 PNG: a rounded block in a hue taken from the id's hash modulo 360, with the id
// written beneath it.
QByteArray partPicture(const QString &id)
{
    QImage image(160, 120, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromHsv(int(qHash(id) % 360), 180, 200));
    painter.drawRoundedRect(QRectF(30, 40, 100, 50), 6, 6);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(0, 92, 160, 24), Qt::AlignCenter, id);
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace

// The content type must start with multipart/form-data in any case and name a non-empty boundary,
// and the body must begin with `--` plus it. Each part then starts with CRLF, has header lines up
// to a blank line and data up to the next CRLF and delimiter; `--` right after a delimiter ends
// the form. With boundary b, `--b\r\nContent-Disposition: form-data; name="q"\r\n\r\nhi\r\n--b--`
// gives one part q with data hi, and `--b--` alone gives an empty list.
std::optional<QList<FormPart>> parseMultipartForm(const QByteArray &contentType, const QByteArray &body)
{
    if (!contentType.trimmed().toLower().startsWith("multipart/form-data"))
        return std::nullopt;
    const std::optional<QByteArray> boundary = headerParameter(contentType, "boundary");
    if (!boundary || boundary->isEmpty())
        return std::nullopt;
    const QByteArray delimiter = "--" + *boundary;
    if (!body.startsWith(delimiter))
        return std::nullopt;
    QList<FormPart> parts;
    qsizetype at = delimiter.size();
    for (;;) {
        if (body.mid(at, 2) == "--")
            return parts; // the closing delimiter
        if (body.mid(at, 2) != "\r\n")
            return std::nullopt;
        at += 2;
        const qsizetype headEnd = body.indexOf("\r\n\r\n", at);
        if (headEnd < 0)
            return std::nullopt;
        FormPart part;
        // Header lines are split on '\n' and trimmed, which drops each '\r'; a line without a
        // colon rejects the whole form, and headers other than the two read are ignored.
        for (const QByteArray &line : body.mid(at, headEnd - at).split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon < 0)
                return std::nullopt;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-disposition") {
                part.name = headerParameter(value, "name").value_or(QByteArray());
                // A filename parameter, even an empty one, makes fileName present; without one it
                // stays nullopt.
                if (const std::optional<QByteArray> file = headerParameter(value, "filename"))
                    part.fileName = QString::fromUtf8(*file);
            } else if (name == "content-type") {
                part.contentType = value;
            }
        }
        const qsizetype dataStart = headEnd + 4;
        const qsizetype next = body.indexOf("\r\n" + delimiter, dataStart);
        if (next < 0)
            return std::nullopt;
        part.data = body.mid(dataStart, next - dataStart);
        parts.append(part);
        // Skips the CRLF and the delimiter, landing where `--` or the next part's CRLF is checked.
        at = next + 2 + delimiter.size();
    }
}

FakeBrickognize::FakeBrickognize(QObject *parent)
    : QObject(parent)
{
    server.route("POST", QString::fromLatin1(path), [this](const RecordedRequest &request) {
        const std::optional<QList<FormPart>> parts = parseMultipartForm(request.header("Content-Type"), request.body);
        // Accepted only if some part is named query_image and has a filename, however empty; a
        // body that fails to parse counts as missing the field.
        const bool hasImage = parts && std::any_of(parts->cbegin(), parts->cend(), [](const FormPart &part) {
                                  return part.name == "query_image" && part.fileName;
                              });
        if (!hasImage)
            return HttpReply::json(R"({"detail":[{"loc":["body","query_image"],"msg":"field required","type":"value_error.missing"}]})",
                                   422);
        // The sample names this server's pictures, so it is made once the server listens.
        return m_reply.value_or(HttpReply::json(sampleAnswer()));
    });
    // Handles every request without a route: GET /images/<id>.png gets a PNG, where mid(8) drops
    // `/images/` and chopped(4) drops `.png`, so /images/3001.png draws 3001. Everything else gets
    // a 404 JSON body.
    server.setFallback([](const RecordedRequest &request) {
        if (request.method == "GET" && request.path.startsWith(QLatin1String("/images/"))
            && request.path.endsWith(QLatin1String(".png"))) {
            const QString id = request.path.mid(8).chopped(4);
            return HttpReply{.status = 200, .headers = {{"Content-Type", "image/png"}}, .body = partPicture(id)};
        }
        return HttpReply::json(R"({"detail":"Not Found"})", 404);
    });
}

void FakeBrickognize::setAnswer(const QByteArray &json)
{
    // Replaces any earlier reply, as setReply does, so the last call wins.
    m_reply = HttpReply::json(json);
}

void FakeBrickognize::setReply(const HttpReply &reply)
{
    m_reply = reply;
}

QList<FakeBrickognize::Upload> FakeBrickognize::uploads() const
{
    QList<Upload> uploads;
    // Only POSTs count; a body that does not parse is kept with parts nullopt.
    for (const RecordedRequest &request : server.requestsTo(QString::fromLatin1(path)))
        if (request.method == "POST")
            uploads.append({request, parseMultipartForm(request.header("Content-Type"), request.body)});
    return uploads;
}

QByteArray FakeBrickognize::sampleAnswer(int parts, int colors) const
{
    QJsonArray items;
    // Counts are clamped to the table sizes, 10 parts and 6 colours; zero or a negative count
    // gives none.
    const int partCount = qMin<int>(parts, int(std::size(commonParts)));
    for (int i = 0; i < partCount; ++i) {
        const CommonPart &part = commonParts[i];
        // Scores fall by 0.1 from 0.93, so the tenth part scores 0.03, still above the 0.02 of the
        // set appended after the parts.
        items.append(QJsonObject{
            {QStringLiteral("id"), QString::fromLatin1(part.id)},
            {QStringLiteral("name"), QString::fromLatin1(part.name)},
            {QStringLiteral("img_url"), server.url(QStringLiteral("/images/%1.png").arg(QLatin1String(part.id))).toString()},
            {QStringLiteral("external_sites"),
             QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("bricklink")},
                                    {QStringLiteral("url"), QStringLiteral("https://www.bricklink.com/v2/catalog/catalogitem.page?P=%1")
                                                                .arg(QLatin1String(part.id))}}}},
            {QStringLiteral("category"), QString::fromLatin1(part.category)},
            {QStringLiteral("type"), QStringLiteral("part")},
            {QStringLiteral("score"), (93 - 10 * i) / 100.0},
        });
    }
    items.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("6020-1")},
                             {QStringLiteral("name"), QStringLiteral("Magic Castle")},
                             {QStringLiteral("type"), QStringLiteral("set")},
                             {QStringLiteral("score"), 0.02}});
    QJsonArray colorList;
    const int colorCount = qMin<int>(colors, int(std::size(commonColors)));
    // Colour scores fall by 0.2 from 0.8: the default four get 0.8, 0.6, 0.4 and 0.2, and a sixth
    // would get -0.2.
    for (int i = 0; i < colorCount; ++i)
        colorList.append(QJsonObject{{QStringLiteral("id"), QString::number(commonColors[i].first)},
                                     {QStringLiteral("name"), QString::fromLatin1(commonColors[i].second)},
                                     {QStringLiteral("score"), (8 - 2 * i) / 10.0}});
    const QJsonObject answer{
        {QStringLiteral("listing_id"), QStringLiteral("fake-0001")},
        {QStringLiteral("bounding_box"),
         QJsonObject{{QStringLiteral("left"), 10}, {QStringLiteral("upper"), 10}, {QStringLiteral("right"), 200},
                     {QStringLiteral("lower"), 150}, {QStringLiteral("image_width"), 640},
                     {QStringLiteral("image_height"), 480}, {QStringLiteral("score"), 0.97}}},
        {QStringLiteral("items"), items},
        {QStringLiteral("colors"), colorList},
    };
    // Compact JSON text, the same form setAnswer takes.
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

} // namespace kelvara::test
