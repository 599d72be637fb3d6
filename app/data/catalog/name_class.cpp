/*
 * Classifies how a part name's words match typed words, and derives the keys under which a name's
 * leading words are stored. classOfWords does the work on word views into one text. wordsClass and
 * nameHeads split a name with nameWordViews and call it; nameHeads passes the name's own leading
 * words as if they were typed.
 */
#include "data/catalog/name_class.h"

#include <algorithm>

#include "data/catalog/part_search.h"

namespace kelvara::catalog {

namespace {

bool holdsDigit(QStringView word)
{
    return std::any_of(word.begin(), word.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

std::span<const QStringView> allWords(const NameWordViews &words)
{
    return {words.data(), std::size_t(words.size())};
}

} // namespace

NameClass classOfWords(const QStringList &typed, std::span<const QStringView> named)
{
    if (typed.isEmpty())
        return {HitClass::other};
    // Any typed word missing from the name makes the hit other, before any order is checked.
    for (const QString &word : typed) {
        if (std::find(named.begin(), named.end(), word) == named.end())
            return {HitClass::other};
    }
    const auto same = [](const auto &a, const auto &b) { return QStringView(a) == QStringView(b); };
    const auto head = named.begin() + typed.size();
    // One word alone is seldom what a name is called.
    if (typed.size() >= 2 && qsizetype(named.size()) >= typed.size()
        && std::is_permutation(named.begin(), head, typed.begin(), same)) {
        // A size or a number ends what a part is called; "with" or a bracket starts its description.
        const auto last = std::prev(head);
        // `between` runs from the end of the last head word to the start of the next word. It is
        // empty when the name ends with the head.
        const QStringView between(last->data() + last->size(), head == named.end() ? last->data() + last->size()
                                                                                   : head->data());
        // With named [technic, pin, connector, round] and typed [pin, technic], the next word
        // holds no digit and is not with, and no bracket lies between, so `later` is true.
        const bool described = head == named.end() || std::any_of(named.begin(), head, holdsDigit)
            || *head == QLatin1String("with") || *head == QLatin1String("without") || holdsDigit(head->left(1))
            || between.contains(QLatin1Char('[')) || between.contains(QLatin1Char('('));
        return {HitClass::head, !described};
    }
    // Tries each start position for the typed words in order at consecutive places.
    for (std::size_t i = 0; i + std::size_t(typed.size()) <= named.size(); ++i) {
        if (std::equal(typed.begin(), typed.end(), named.begin() + std::ptrdiff_t(i), same))
            return {HitClass::together};
    }
    return {HitClass::apart};
}

HitClass wordsClass(const QStringList &typed, const QString &name)
{
    QString buffer;
    NameWordViews words;
    nameWordViews(name, buffer, words);
    return classOfWords(typed, allWords(words)).hitClass;
}

QString headKey(QStringList words)
{
    std::sort(words.begin(), words.end());
    return words.join(QLatin1Char(' '));
}

QList<NameHead> nameHeads(const QString &name)
{
    QString buffer;
    NameWordViews words;
    nameWordViews(name, buffer, words);
    QList<NameHead> heads;
    QStringList first;
    // Keys start at two words. For [tile, round, 2, x, 2] they are "round tile", "2 round tile"
    // and so on up to five words, and "round tile" is described because the next word begins with
    // a digit.
    for (qsizetype count = 1; count <= std::min(words.size(), maxHeadWords); ++count) {
        first.append(words.at(count - 1).toString());
        if (count >= 2)
            heads.append({headKey(first), !classOfWords(first, allWords(words)).later});
    }
    return heads;
}

} // namespace kelvara::catalog
