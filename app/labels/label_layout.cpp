/*
 * Builds, checks and stores the label stocks. sheet() and roll() make immutable layouts, and
 * copyWith() builds an edited layout through those same factories. isValid() checks measures that
 * come from outside. fromJson() lays stored measures over a fallback through copyWith() and keeps
 * the result only if isValid() accepts it, so one bad value never reaches print code. perPage()
 * and pagesFor() count in 64 bits and clamp back to int. The built-in sheets and rolls are built
 * once in function-local statics and looked up by preset().
 */
#include "labels/label_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QJsonObject>

namespace kelvara::labels {

namespace {

// Room for rounding, so that a grid filling its page exactly (10 x 29.7 mm on 297 mm) fits.
constexpr double fitTolerance = 0.05;
// The width of US Letter in millimetres. isLetter() accepts any page within 0.1 mm of it.
constexpr double letterWidth = 215.9;

// Whether `count` cells of `size` with `gap` between them, after `margin`, fit in `page`.
bool fits(double margin, int count, double size, double gap, double page)
{
    // n cells have only n - 1 gaps, and nothing is counted after the last cell. For Avery 3489
    // this gives 0 + 10 × 29.7 + 9 × 0 = 297. Floating-point rounding can put that a hair above
    // 297, and the tolerance still lets it pass.
    return margin + count * size + (count - 1) * gap <= page + fitTolerance;
}

int clampToInt(qint64 value)
{
    // Negative results become 0 and results past INT_MAX become INT_MAX, so callers never see a
    // wrapped count.
    return int(std::clamp<qint64>(value, 0, std::numeric_limits<int>::max()));
}

} // namespace

// Stores the measures exactly as given, with no checks. Code that takes outside values must ask
// isValid().
LabelLayout LabelLayout::sheet(const QString &id, const std::optional<QString> &name, const SheetMeasures &measures)
{
    LabelLayout layout;
    layout.m_id = id;
    layout.m_name = name;
    layout.m_measures = measures;
    return layout;
}

LabelLayout LabelLayout::roll(const QString &id, const std::optional<QString> &name, double labelWidth,
                              double labelHeight)
{
    LabelLayout layout;
    layout.m_id = id;
    layout.m_name = name;
    layout.m_isRoll = true;
    // A roll is a one-by-one grid whose page is exactly the label, with zero margins and gaps. So
    // perPage() is 1, and fits() passes with equality.
    layout.m_measures = {.labelWidth = labelWidth,
                         .labelHeight = labelHeight,
                         .columns = 1,
                         .rows = 1,
                         .pageWidth = labelWidth,
                         .pageHeight = labelHeight};
    return layout;
}

int LabelLayout::perPage() const
{
    // Computed wide: a layout being edited may hold any grid until it is checked.
    return clampToInt(qint64(columns()) * rows());
}

bool LabelLayout::isLetter() const
{
    // A roll is never Letter, even if its label happens to be 215.9 mm wide.
    return !m_isRoll && std::abs(pageWidth() - letterWidth) < 0.1;
}

bool LabelLayout::isValid() const
{
    // Written so that a NaN anywhere fails a comparison and makes the layout invalid.
    const SheetMeasures &m = m_measures;
    // && stops at the first failure, so fits() is reached only when both counts are at least 1.
    // Example, Avery L7160 across: 7.21 + 3 × 63.5 + 2 × 2.54 = 202.79, which is within 210.05.
    // Down: 15.15 + 7 × 38.1 = 281.85, which is within 297.05.
    return m.labelWidth >= minLabelSide && m.labelHeight >= minLabelSide //
        && m.columns >= 1 && m.rows >= 1 && m.columns <= maxGridCount && m.rows <= maxGridCount
        && m.pageWidth <= maxPageSide && m.pageHeight <= maxPageSide //
        && m.marginLeft >= 0 && m.marginTop >= 0 && m.gapX >= 0 && m.gapY >= 0
        && fits(m.marginLeft, m.columns, m.labelWidth, m.gapX, m.pageWidth)
        && fits(m.marginTop, m.rows, m.labelHeight, m.gapY, m.pageHeight);
}

int LabelLayout::pagesFor(int count, int skip) const
{
    const qint64 per = perPage();
    // A grid without labels would make the division below divide by zero, so it returns 0 pages
    // instead.
    if (count <= 0 || per <= 0)
        return 0;
    // A negative skip counts as none. Ceiling division over the empty slots plus the labels: 25
    // labels after skipping 3 on a 21-label sheet fill 28 slots, and (28 + 20) / 21 = 2 pages.
    const qint64 slots = qint64(count) + std::max(skip, 0);
    return clampToInt((slots + per - 1) / per);
}

LabelLayout LabelLayout::copyWith(const LabelLayoutChange &c) const
{
    const SheetMeasures &m = m_measures;
    // A roll is rebuilt through roll(), so changes to grid, page, margins and gaps are dropped,
    // and its page follows the new label size.
    if (m_isRoll)
        return roll(m_id, m_name, c.labelWidth.value_or(m.labelWidth), c.labelHeight.value_or(m.labelHeight));
    return sheet(m_id, m_name,
                 {.labelWidth = c.labelWidth.value_or(m.labelWidth),
                  .labelHeight = c.labelHeight.value_or(m.labelHeight),
                  .columns = c.columns.value_or(m.columns),
                  .rows = c.rows.value_or(m.rows),
                  .pageWidth = c.pageWidth.value_or(m.pageWidth),
                  .pageHeight = c.pageHeight.value_or(m.pageHeight),
                  .marginLeft = c.marginLeft.value_or(m.marginLeft),
                  .marginTop = c.marginTop.value_or(m.marginTop),
                  .gapX = c.gapX.value_or(m.gapX),
                  .gapY = c.gapY.value_or(m.gapY)});
}

QCborMap LabelLayout::toJson() const
{
    QCborMap o;
    o.insert(QStringLiteral("labelWidth"), labelWidth());
    o.insert(QStringLiteral("labelHeight"), labelHeight());
    // A roll stops after the label size, which is all copyWith() honours for a roll when the value
    // is read back.
    if (m_isRoll)
        return o;
    o.insert(QStringLiteral("columns"), columns());
    o.insert(QStringLiteral("rows"), rows());
    o.insert(QStringLiteral("pageWidth"), pageWidth());
    o.insert(QStringLiteral("pageHeight"), pageHeight());
    o.insert(QStringLiteral("marginLeft"), marginLeft());
    o.insert(QStringLiteral("marginTop"), marginTop());
    o.insert(QStringLiteral("gapX"), gapX());
    o.insert(QStringLiteral("gapY"), gapY());
    return o;
}

LabelLayout LabelLayout::fromJson(const QJsonValue &value, const LabelLayout &fallback)
{
    if (!value.isObject())
        return fallback;
    const QJsonObject stored = value.toObject();
    auto real = [&](const char *key) -> std::optional<double> {
        const QJsonValue v = stored.value(QLatin1String(key));
        // Only JSON numbers count. A string, bool, null or missing key leaves that measure as it
        // is in the fallback.
        return v.isDouble() ? std::optional(v.toDouble()) : std::nullopt;
    };
    // Clamped before truncation: a stored 1e30 must not reach the conversion to int. The bound
    // lies past the largest valid count, so such a value still makes the layout invalid. NaN
    // passes any clamp: a value that is not finite becomes a count no layout accepts.
    auto count = [&](const char *key) -> std::optional<int> {
        const std::optional<double> v = real(key);
        if (!v)
            return std::nullopt;
        if (!std::isfinite(*v))
            return 0;
        // A stored 3.9 becomes 3 columns. A stored -2 becomes 0 and a stored 250 becomes 101, and
        // isValid() rejects both.
        return int(std::trunc(std::clamp(*v, 0.0, double(maxGridCount + 1))));
    };
    // Applied through copyWith(), so with a roll as fallback any stored grid, page, margin and gap
    // fields are ignored, and the result stays a roll.
    const LabelLayout read = fallback.copyWith({.labelWidth = real("labelWidth"),
                                                .labelHeight = real("labelHeight"),
                                                .columns = count("columns"),
                                                .rows = count("rows"),
                                                .pageWidth = real("pageWidth"),
                                                .pageHeight = real("pageHeight"),
                                                .marginLeft = real("marginLeft"),
                                                .marginTop = real("marginTop"),
                                                .gapX = real("gapX"),
                                                .gapY = real("gapY")});
    // All or nothing: one bad measure discards every stored one and returns the fallback
    // unchanged.
    return read.isValid() ? read : fallback;
}

const QList<LabelLayout> &LabelLayouts::sheets()
{
    // Built on first call. The returned reference stays valid for the rest of the run, and the
    // first entry is what LabelSettings::layout() falls back to.
    static const QList<LabelLayout> list = [] {
        auto sheet = [](const char *id, const char *name, const SheetMeasures &measures) {
            return LabelLayout::sheet(QLatin1String(id), QString(QLatin1String(name)), measures);
        };
        // The braced measures follow the order of SheetMeasures: label width and height, columns,
        // rows, page width and height, left and top margins, then the gaps across and down.
        return QList<LabelLayout>{
            sheet("avery-l7651", "Avery L7651", {38.1, 21.2, 5, 13, 210, 297, 4.75, 10.7, 2.5, 0}),
            sheet("avery-3657", "Avery 3657", {48.5, 25.4, 4, 10, 210, 297, 8.0, 21.5, 0, 0}),
            sheet("avery-3489", "Avery 3489", {70.0, 29.7, 3, 10, 210, 297, 0, 0, 0, 0}),
            sheet("avery-l7159", "Avery L7159", {63.5, 33.9, 3, 8, 210, 297, 6.45, 12.9, 2.5, 0}),
            sheet("avery-3474", "Avery 3474", {70.0, 37.0, 3, 8, 210, 297, 0, 0.5, 0, 0}),
            sheet("avery-l7160", "Avery L7160", {63.5, 38.1, 3, 7, 210, 297, 7.21, 15.15, 2.54, 0}),
            sheet("avery-l7163", "Avery L7163", {99.1, 38.1, 2, 7, 210, 297, 4.65, 15.15, 2.5, 0}),
            sheet("avery-l7165", "Avery L7165", {99.1, 67.7, 2, 4, 210, 297, 4.65, 13.1, 2.5, 0}),
            sheet("avery-5160", "Avery 5160", {66.7, 25.4, 3, 10, 215.9, 279.4, 4.8, 12.7, 3.15, 0}),
            sheet("avery-5163", "Avery 5163", {101.6, 50.8, 2, 5, 215.9, 279.4, 4.0, 12.7, 4.8, 0}),
        };
    }();
    return list;
}

const QList<LabelLayout> &LabelLayouts::rolls()
{
    static const QList<LabelLayout> list = [] {
        auto roll = [](const char *id, const char *name, double width, double height) {
            // A null name gives a layout without a name, as for the generic thermal rolls.
            return LabelLayout::roll(QLatin1String(id),
                                     name ? std::optional<QString>(QLatin1String(name)) : std::nullopt, width,
                                     height);
        };
        return QList<LabelLayout>{
            roll("brother-dk11204", "Brother DK-11204", 54, 17),
            roll("brother-dk11209", "Brother DK-11209", 62, 29),
            roll("brother-dk22205", "Brother DK-22205", 62, 40),
            roll("brother-dk11208", "Brother DK-11208", 90, 38),
            roll("dymo-11355", "Dymo 11355", 51, 19),
            roll("dymo-11354", "Dymo 11354", 57, 32),
            roll("dymo-99012", "Dymo 99012", 89, 36),
            roll("thermal-40x30", nullptr, 40, 30),
            roll("thermal-50x25", nullptr, 50, 25),
            roll("thermal-60x40", nullptr, 60, 40),
        };
    }();
    return list;
}

std::optional<LabelLayout> LabelLayouts::preset(const QString &id)
{
    // Sheets are searched before rolls, and within each list the first match wins.
    for (const QList<LabelLayout> *list : {&sheets(), &rolls()}) {
        const auto it = std::find_if(list->cbegin(), list->cend(), [&](const LabelLayout &l) { return l.id() == id; });
        if (it != list->cend())
            return *it;
    }
    return std::nullopt;
}

} // namespace kelvara::labels
