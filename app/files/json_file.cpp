#include "files/json_file.h"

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

#include "app_thread_future.h"

namespace kelvara {

FileError::FileError(const QString &message, const QString &path)
    : std::runtime_error(
          (path.isEmpty() ? message : QStringLiteral("%1 (%2)").arg(message, QDir::toNativeSeparators(path))).toStdString())
    , m_message(message)
    , m_path(path)
{
}

namespace {

// `indent` < 0: compact; else the depth of `value` in an indented text.
void appendJson(QByteArray &out, const QCborValue &value, int indent)
{
    const auto newLine = [&out, indent](int depth) {
        if (indent >= 0)
            out += '\n' + QByteArray(2 * depth, ' ');
    };
    const auto container = [&](char open, char close, qsizetype count, const auto &appendEntry) {
        out += open;
        for (qsizetype i = 0; i < count; ++i) {
            if (i > 0)
                out += ',';
            newLine(indent + 1);
            appendEntry(i);
        }
        if (count > 0)
            newLine(indent);
        out += close;
    };
    const int inner = indent < 0 ? indent : indent + 1;
    if (value.isMap()) {
        const QCborMap map = value.toMap();
        const QList<QCborValue> keys = map.keys();
        container('{', '}', keys.size(), [&](qsizetype i) {
            appendJson(out, keys[i].toString(), -1);
            out += indent < 0 ? ":" : ": ";
            appendJson(out, map.value(keys[i]), inner);
        });
    } else if (value.isArray()) {
        const QCborArray array = value.toArray();
        container('[', ']', array.size(), [&](qsizetype i) { appendJson(out, array[i], inner); });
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
    appendJson(out, value, -1);
    return out;
}

QByteArray indentedJson(const QCborValue &value)
{
    QByteArray out;
    appendJson(out, value, 0);
    return out;
}

std::optional<QByteArray> readFileIfExists(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    auto unreadable = [&] {
        return FileError(QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    };
    if (!file.open(QIODevice::ReadOnly)) {
        // Gone since it was seen: as if it had never been there.
        if (!file.exists())
            return std::nullopt;
        throw unreadable();
    }
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw unreadable();
    return content;
}

JsonFile readJsonFile(const QString &path)
{
    const std::optional<QByteArray> text = readFileIfExists(path);
    if (!text)
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*text, &error);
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
        finishOnAppThread(promise);
    });
    return promise->future();
}

} // namespace kelvara
