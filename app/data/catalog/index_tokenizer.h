#pragma once

#include <functional>

#include <QByteArray>
#include <QByteArrayView>

namespace kelvara::catalog {

// The tokenizer of the parts' full-text table, as its tokenize option names it (the name, then
// its arguments, one blank apart). The search splits and folds typed words and names with this
// very tokenizer, so that a word is what the index holds: lower case, accents taken off as its
// remove_diacritics rule takes them off, split where it splits.
inline constexpr char indexTokenizer[] = "unicode61";

// Calls `token` with each token that the index's tokenizer makes of the UTF-8 text, in order:
// the token as the index holds it and the byte offsets of the text it was made from. Each
// thread has a tokenizer of its own, made at its first call; it opens no file. Throws when the
// SQLite library has no such tokenizer.
using IndexTokenSink = std::function<void(QByteArrayView token, int start, int end)>;
void tokenizeAsIndex(QByteArrayView utf8, const IndexTokenSink &token);

} // namespace kelvara::catalog
