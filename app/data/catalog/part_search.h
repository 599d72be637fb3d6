#pragma once

#include <optional>

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>

#include "data/catalog/catalog_database.h"

namespace kelvara::catalog {

// The text in its compatibility form (NFKC): letters, digits and blanks typed in full width, as
// an East Asian input method does by default, become their plain forms. Read in short pieces, so
// that a long text of characters that widen (U+FDFA, ½, ﬃ, ⑴) takes time in proportion to its
// length; a run of more than 60 marks on one letter is read in pieces too.
QString foldCompatibility(const QString &text);

// The text lower-cased, folded (foldCompatibility) and lower-cased again, so that folding it
// again changes nothing.
QString foldSearchText(const QString &text);

// Folds the text (foldSearchText) and joins sizes typed as "2 x 4", "2X4", "2 x4" or "2×4" into
// "2x4", so that the full-text index and the typed search agree on how sizes look; a size still
// being typed at the end of the text, "2 x", becomes "2x".
QString normalizeSearchText(const QString &text);

// The work of one search is bounded: a text pasted by mistake (a page, a word repeated
// hundreds of times) would otherwise keep the catalogue busy for seconds. The limits lie
// well above the longest part name of the catalogue (about 230 characters, 30 distinct
// words), so no ordinary text is cut.
inline constexpr qsizetype maxSearchLength = 400;
inline constexpr int maxSearchWords = 40;

// A typed search text as the search reads it: trimmed, cut to its first maxSearchLength
// characters before anything else is done with it, and folded (foldSearchText).
QString typedSearchText(const QString &text);

// The FTS5 query for a typed text: every word (searchWords) becomes a prefix phrase, all of
// which must match. A number among other words is a whole word of the index, or the start of
// the part number ("axle 3" finds Technic Axle 3 and part 3941, not Technic Axle 32); alone it
// is a prefix like any word, as a part number is typed. A repeated word counts once, and at most
// maxSearchWords words are taken. None when the text holds no word.
std::optional<QString> buildFtsQuery(const QString &text);

// The words a search reads in a text, in their order, repeats kept: nameWords of its first
// maxSearchLength characters.
QStringList searchWords(const QString &text);

// The words of a part's name as the full-text index holds them: the tokens that the index's
// tokenizer (indexTokenizer) makes of it after normalizeSearchText, so lower case and with
// accents taken off as the index takes them off, except that a number with a decimal point is
// one word ("11.5"), which the index holds as two. A typed word (searchWords) is a whole word of
// the name when it is one of these; the typed words name the part exactly when they are these.
QStringList nameWords(const QString &name);

// The same words as views into `buffer`, which is filled with the name as they are read from (each
// word as the index holds it, what lies between words as it stands): no string is made for each
// word, for reading the words of thousands of names.
using NameWordViews = QVarLengthArray<QStringView, 48>;
void nameWordViews(const QString &name, QString &buffer, NameWordViews &words);

// An FTS5 query that finds every part whose name (in a-z, 0-9 and punctuation) has exactly
// `words`, and few others: the index holds the lower-cased name right before its normalised
// form, so such a name's entry shows the name's last piece followed by all of `words`. Sizes may
// be written apart in the name ("2 x 4"), so the last piece is the last word or any end of it
// that a blank could have cut off. The caller keeps the hits whose names have the words. None
// without words or with more than maxSearchWords.
std::optional<QString> buildExactNameQuery(const QStringList &words);

// The text's words: split at every run of white space (ECMAScript's \s, so a no-break
// space from a web page splits too), empty pieces dropped.
QStringList splitWords(const QString &text);

// The address of a part's picture on the catalogue server: the element photo
// when an element id is known, else the rendered picture of the part in the colour (0 when
// none). Both ids are percent-encoded as path segments.
QString partImageUrl(const QString &partNum, std::optional<int> colorId,
                     const std::optional<QString> &elementId = std::nullopt);

// One hit of the part search. An element-number hit carries the element and its colour;
// the other hits carry the part's smallest element id (text order), if it has any.
struct PartSearchResult
{
    CatalogPart part;
    std::optional<QString> categoryName;
    std::optional<QString> elementId;
    std::optional<int> colorId;

    QString imageUrl() const { return partImageUrl(part.partNum, colorId, elementId); }
    bool operator==(const PartSearchResult &) const = default;
};

} // namespace kelvara::catalog
