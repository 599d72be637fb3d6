/*
 * Turns the text of the place editor and the series dialog into decisions without touching
 * widgets: the kind a place starts with, the inside dimensions read from three fields, the text a
 * stored dimension is shown as, the siblings that can share dimensions, and a checked series range
 * with its preview. No function keeps state. parseInnerSize first asks takesInnerSize whether the
 * kind has dimensions at all, then reads each field through readDimension, and formatDimension
 * writes values in a form readDimension accepts again.
 */
#include "ui/locations/location_editor_rules.h"

#include <cmath>

#include <QLocale>
#include <QRegularExpression>

namespace kelvara::ui::locations {

using archive::LocationKind;

namespace {

// One field of a filled size row: its millimetres, or none when it is not a size.
std::optional<double> readDimension(const QString &field)
{
    // Digits with at most one point, and at least one digit; no sign, exponent or "inf".
    static const QRegularExpression decimal(QStringLiteral("^(\\d+\\.?\\d*|\\.\\d+)$"));
    const QString text = field.trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    // "0" and "0.0" pass the pattern but are refused here, and a digit string too long for a
    // double is refused by either the ok check or the finiteness check.
    if (!ok || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value;
}

} // namespace

bool takesInnerSize(LocationKind kind)
{
    return kind == LocationKind::drawer || kind == LocationKind::compartment || kind == LocationKind::box
        || kind == LocationKind::bag;
}

LocationKind initialKind(const std::optional<archive::Location> &parent,
                         const std::optional<archive::Location> &existing)
{
    // An edited place keeps its own kind even when a parent is also given.
    if (existing)
        return existing->kind;
    if (parent)
        return archive::defaultChild(parent->kind);
    return LocationKind::warehouse;
}

std::optional<archive::InnerSize> InnerSizeInput::value() const
{
    // Invalid and empty input both give no value, so a caller must ask isValid to tell a refused
    // entry from no dimensions.
    if (state != State::size)
        return std::nullopt;
    return size;
}

InnerSizeInput parseInnerSize(LocationKind kind, const QString &width, const QString &depth, const QString &height)
{
    // For a kind without dimensions, whatever is left in the size fields is ignored rather than
    // reported invalid.
    if (!takesInnerSize(kind))
        return {};
    // Only all three blank means no dimensions; "40", "", "" falls through, and the blank fields
    // then fail readDimension, so the whole input is invalid.
    if (width.trimmed().isEmpty() && depth.trimmed().isEmpty() && height.trimmed().isEmpty())
        return {};
    const std::optional<double> w = readDimension(width);
    const std::optional<double> d = readDimension(depth);
    const std::optional<double> h = readDimension(height);
    // A volume too large for a double would make every fill estimate of the place meaningless.
    if (!w || !d || !h || !std::isfinite(*w * *d * *h))
        return {InnerSizeInput::State::invalid};
    // For "12,5", "40", " 3 " the result is size 12.5 × 40 × 3.
    return {InnerSizeInput::State::size, archive::InnerSize{*w, *d, *h}};
}

QString formatDimension(std::optional<double> millimetres)
{
    if (!millimetres)
        return {};
    // The shortest digits that read back as the same value, never in exponent form.
    return QString::number(*millimetres, 'f', QLocale::FloatingPointShortest);
}

bool isSizeCharacter(QChar c)
{
    return isDigitCharacter(c) || c == QLatin1Char('.') || c == QLatin1Char(',');
}

bool isDigitCharacter(QChar c)
{
    // Only the ASCII digits 0 to 9 count, and other Unicode digits are not kept.
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

QList<archive::Location> siblingsFor(const archive::LocationTree *tree, const std::optional<QString> &parentId,
                                     LocationKind kind, const std::optional<QString> &editedId)
{
    QList<archive::Location> siblings;
    // Without a tree or at the top level the list stays empty, so top-level places never share
    // dimensions.
    if (!tree || !parentId)
        return siblings;
    for (const archive::Location &child : tree->childrenOf(parentId)) {
        // When creating, editedId is empty and compares unequal to every id, so no child of the
        // kind is left out.
        if (child.kind == kind && child.id != editedId)
            siblings.append(child);
    }
    return siblings;
}

std::optional<SeriesRange> seriesRange(const QString &from, const QString &to)
{
    bool fromOk = false;
    bool toOk = false;
    // toInt fails on blank text, on text that is not a whole number and on numbers beyond int, and
    // each of these gives no range.
    const int first = from.trimmed().toInt(&fromOk);
    const int last = to.trimmed().toInt(&toOk);
    // From 1 to 500 is accepted (499 < 500, count 500), while 1 to 501 is refused.
    if (!fromOk || !toOk || first < 0 || last < first || qint64(last) - first >= maxSeriesPlaces)
        return std::nullopt;
    return SeriesRange{first, last};
}

QString seriesExample(const QString &prefix, const SeriesRange &range)
{
    const QString trimmed = prefix.trimmed();
    // The prefix is trimmed once for both names, and both calls pass range.to as the third
    // argument.
    return archive::seriesPlaceName(trimmed, range.from, range.to) + QStringLiteral(" … ")
        + archive::seriesPlaceName(trimmed, range.to, range.to);
}

} // namespace kelvara::ui::locations
