#pragma once

#include <optional>
#include <stdexcept>

#include <QByteArray>
#include <QCborValue>
#include <QFuture>
#include <QJsonObject>
#include <QString>
#include <QThreadPool>

namespace kelvara {

// A file that cannot be read or written. Its text is the message, followed by the path in
// brackets when one is given apart.
class FileError : public std::runtime_error
{
public:
    explicit FileError(const QString &message, const QString &path = QString());
    QString message() const { return m_message; }
    QString path() const { return m_path; }

private:
    QString m_message;
    QString m_path;
};

// The JSON text of a value without blanks or line breaks. Maps are written in the
// order their keys were inserted (QJsonObject would sort them), so a QCborMap serves
// as an ordered JSON object.
QByteArray compactJson(const QCborValue &value);
// The same, with each member and element on a line of its own, indented by two spaces per
// level, a blank after each colon and no line break at the end.
QByteArray indentedJson(const QCborValue &value);

// What a JSON file of the support folder holds.
struct JsonFile
{
    enum class State {
        missing,   // no such file
        damaged,   // not valid JSON (an empty file included), or JSON that is not an object
        object,
    };
    State state = State::missing;
    QJsonObject object;
};

// The whole file; none when it does not exist. Throws FileError when it cannot be read.
std::optional<QByteArray> readFileIfExists(const QString &path);

// Reads the whole file as UTF-8 JSON. Throws FileError when it exists but cannot be read.
JsonFile readJsonFile(const QString &path);

// Replaces the file's content as one step: the text goes to a temporary file beside it,
// is flushed to the disk and then moved over the file, so the file is always either the
// old or the new content. Creates missing folders. Throws FileError.
void writeFileAtomically(const QString &path, const QByteArray &content);

// Rewrites one file in the background, one write after the other in the order they
// were asked for, so that the file always ends with the content of the last one.
// Destroying the writer waits for the writes still queued.
class SerialFileWriter
{
public:
    explicit SerialFileWriter(const QString &path);
    ~SerialFileWriter();

    QString path() const { return m_path; }
    // Completes once this content is on the disk; fails with FileError.
    QFuture<void> write(const QByteArray &content);

private:
    QString m_path;
    // One thread: the writes run strictly in order.
    QThreadPool m_pool;
};

} // namespace kelvara
