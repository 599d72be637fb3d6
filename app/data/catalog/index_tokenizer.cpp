/*
 * Runs SQLite's FTS5 tokenizer named by indexTokenizer outside any table, through one private
 * in-memory connection per thread. The constructor obtains the fts5_api pointer, finds the
 * tokenizer by the first blank-separated word and creates it with the remaining words as
 * arguments. tokenize forwards each token and its byte offsets to the caller's sink.
 * tokenizeAsIndex builds the thread's instance on its first call and reuses it afterwards.
 */
#include "data/catalog/index_tokenizer.h"

#include <stdexcept>
#include <vector>

#include <QList>

#include <sqlite3.h>

namespace kelvara::catalog {

namespace {

// FTS5's own tokenizer, reached through an in-memory connection of the thread: no statement
// reads or writes a table through it.
class ThreadTokenizer
{
public:
    ThreadTokenizer()
    {
        if (sqlite3_open_v2(":memory:", &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open an in-memory database for the index tokenizer");
        fts5_api *api = nullptr;
        sqlite3_stmt *statement = nullptr;
        // Selecting fts5() with a pointer bound as fts5_api_ptr is how FTS5 hands out its API. If
        // preparing fails, api stays null and the check below throws.
        if (sqlite3_prepare_v2(m_db, "SELECT fts5(?1)", -1, &statement, nullptr) == SQLITE_OK) {
            sqlite3_bind_pointer(statement, 1, &api, "fts5_api_ptr", nullptr);
            sqlite3_step(statement);
        }
        sqlite3_finalize(statement);
        const QList<QByteArray> words = QByteArray(indexTokenizer).split(' ');
        std::vector<const char *> arguments;
        // These pointers point into `words`, which lives until the constructor returns and so
        // outlives the xCreate call.
        for (qsizetype i = 1; i < words.size(); ++i)
            arguments.push_back(words.at(i).constData());
        void *context = nullptr;
        // The database is closed before throwing, because the destructor never runs for a
        // constructor that throws.
        if (!api || api->iVersion < 2
            || api->xFindTokenizer(api, words.first().constData(), &context, &m_methods) != SQLITE_OK
            || m_methods.xCreate(context, arguments.data(), int(arguments.size()), &m_tokenizer) != SQLITE_OK) {
            sqlite3_close(m_db);
            throw std::runtime_error("the SQLite library has no FTS5 tokenizer " + std::string(indexTokenizer));
        }
    }

    ~ThreadTokenizer()
    {
        m_methods.xDelete(m_tokenizer);
        sqlite3_close(m_db);
    }

    ThreadTokenizer(const ThreadTokenizer &) = delete;
    ThreadTokenizer &operator=(const ThreadTokenizer &) = delete;

    void tokenize(QByteArrayView utf8, const IndexTokenSink &token)
    {
        // The lambda captures nothing, so it converts to the C callback. The sink travels as the
        // context pointer, and the lambda returns SQLITE_OK for each token, so tokenizing never
        // stops early.
        const auto each = [](void *sink, int, const char *text, int size, int start, int end) {
            (*static_cast<const IndexTokenSink *>(sink))(QByteArrayView(text, size), start, end);
            return SQLITE_OK;
        };
        const int result = m_methods.xTokenize(m_tokenizer, const_cast<IndexTokenSink *>(&token),
                                               FTS5_TOKENIZE_DOCUMENT, utf8.data(), int(utf8.size()), each);
        if (result != SQLITE_OK)
            throw std::runtime_error("the index tokenizer failed");
    }

private:
    sqlite3 *m_db = nullptr;
    fts5_tokenizer m_methods{};
    Fts5Tokenizer *m_tokenizer = nullptr;
};

} // namespace

void tokenizeAsIndex(QByteArrayView utf8, const IndexTokenSink &token)
{
    // The constructor runs at a thread's first call. If it throws, the next call in that thread
    // tries to construct the tokenizer again.
    thread_local ThreadTokenizer tokenizer;
    tokenizer.tokenize(utf8, token);
}

} // namespace kelvara::catalog
