#include "json_file.h"

#include <memory>

#include <QCborArray>
#include <QCborMap>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPromise>
#include <QSaveFile>

namespace kelvara {

FileError::FileError(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

namespace {

void appendJson(QByteArray &out, const QCborValue &value)
{
    if (value.isMap()) {
        out += '{';
        const QCborMap map = value.toMap();
        bool first = true;
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (!first)
                out += ',';
            first = false;
            appendJson(out, it.key().toString());
            out += ':';
            appendJson(out, it.value());
        }
        out += '}';
    } else if (value.isArray()) {
        out += '[';
        bool first = true;
        for (const QCborValue &element : value.toArray()) {
            if (!first)
                out += ',';
            first = false;
            appendJson(out, element);
        }
        out += ']';
    } else {
        // Qt's own writer escapes strings and formats numbers; it writes only whole
        // documents, so the scalar goes in an array of one and comes out again.
        const QByteArray wrapped = QJsonDocument(QJsonArray{value.toJsonValue()}).toJson(QJsonDocument::Compact);
        out += wrapped.mid(1, wrapped.size() - 2);
    }
}

} // namespace

QByteArray compactJson(const QCborValue &value)
{
    QByteArray out;
    appendJson(out, value);
    return out;
}

JsonFile readJsonFile(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    auto unreadable = [&] {
        return FileError(QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    };
    if (!file.open(QIODevice::ReadOnly))
        throw unreadable();
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw unreadable();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {JsonFile::State::damaged, {}};
    return {JsonFile::State::object, document.object()};
}

void writeFileAtomically(const QString &path, const QByteArray &content)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw FileError(QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(folder)));
    QSaveFile file(path);
    auto fail = [&](const QString &reason) {
        throw FileError(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), reason));
    };
    // Unbuffered: a buffered write that the disk takes only in part (a full disk, a size
    // limit) is flushed without an error, and commit() would put the cut file in place.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(file.errorString());
    const qint64 written = file.write(content);
    if (written < 0)
        fail(file.errorString());
    if (written != content.size())
        fail(QStringLiteral("only %1 of %2 bytes could be written").arg(written).arg(content.size()));
    // commit() flushes the temporary file to the disk before it replaces the old one; an
    // uncommitted file is removed when `file` goes.
    if (!file.commit())
        fail(file.errorString());
}

SerialFileWriter::SerialFileWriter(const QString &path)
    : m_path(path)
{
    m_pool.setMaxThreadCount(1);
}

SerialFileWriter::~SerialFileWriter()
{
    m_pool.waitForDone();
}

QFuture<void> SerialFileWriter::write(const QByteArray &content)
{
    // A promise of our own: QtConcurrent would hand the caller a QUnhandledException
    // in place of the FileError.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    m_pool.start([promise, path = m_path, content] {
        try {
            writeFileAtomically(path, content);
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return promise->future();
}

} // namespace kelvara
