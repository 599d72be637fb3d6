#pragma once

#include <optional>

#include <QCborMap>
#include <QJsonValue>
#include <QList>
#include <QMetaType>
#include <QString>

namespace kelvara::labels {

// The measures of a sheet in millimetres: the label, the grid, the page and where the grid sits.
struct SheetMeasures
{
    double labelWidth = 0;
    double labelHeight = 0;
    int columns = 1;
    int rows = 1;
    double pageWidth = 0;
    double pageHeight = 0;
    double marginLeft = 0;
    double marginTop = 0;
    double gapX = 0;
    double gapY = 0;

    bool operator==(const SheetMeasures &) const = default;
};

// The measures copyWith replaces; a field left empty keeps its value.
struct LabelLayoutChange
{
    std::optional<double> labelWidth{};
    std::optional<double> labelHeight{};
    std::optional<int> columns{};
    std::optional<int> rows{};
    std::optional<double> pageWidth{};
    std::optional<double> pageHeight{};
    std::optional<double> marginLeft{};
    std::optional<double> marginTop{};
    std::optional<double> gapX{};
    std::optional<double> gapY{};
};

// One kind of label stock, in millimetres: a sheet (a page with a grid of equal labels) or
// a roll (one label per page, the page as large as the label). An immutable value.
class LabelLayout
{
public:
    // Custom layouts come from the preferences file and the user's typing; these bounds keep
    // every valid page printable and its label count far from overflowing.
    static constexpr int maxGridCount = 100;
    static constexpr double maxPageSide = 1000.0;
    static constexpr double minLabelSide = 10.0;

    // An empty sheet without id, not valid; layouts are made by sheet() and roll().
    LabelLayout() = default;

    static LabelLayout sheet(const QString &id, const std::optional<QString> &name, const SheetMeasures &measures);
    static LabelLayout roll(const QString &id, const std::optional<QString> &name, double labelWidth,
                            double labelHeight);

    const QString &id() const { return m_id; }
    // None for the generic thermal rolls and the custom layouts.
    const std::optional<QString> &name() const { return m_name; }
    bool isRoll() const { return m_isRoll; }
    double labelWidth() const { return m_measures.labelWidth; }
    double labelHeight() const { return m_measures.labelHeight; }
    int columns() const { return m_measures.columns; }
    int rows() const { return m_measures.rows; }
    double pageWidth() const { return m_measures.pageWidth; }
    double pageHeight() const { return m_measures.pageHeight; }
    double marginLeft() const { return m_measures.marginLeft; }
    double marginTop() const { return m_measures.marginTop; }
    double gapX() const { return m_measures.gapX; }
    double gapY() const { return m_measures.gapY; }

    // Labels on one page; 0 for a grid without labels.
    int perPage() const;
    // A sheet of US Letter width (215.9 mm); never a roll.
    bool isLetter() const;
    // The labels have a usable size and the grid fits the page, with 0.05 mm to spare for
    // rounding; right and bottom margins are not checked.
    bool isValid() const;
    // Pages taken by `count` labels when the first `skip` positions of the first page stay
    // empty; 0 for no labels.
    int pagesFor(int count, int skip) const;

    // A roll honours only the label size and stays a roll; a sheet takes every measure given.
    LabelLayout copyWith(const LabelLayoutChange &change) const;

    // A roll writes its label width and height; a sheet all ten measures. Id, name and kind
    // are not written: the owner of the value knows which layout it stores.
    QCborMap toJson() const;
    // The measures stored by toJson applied to `fallback`, each only when it is a number;
    // the fallback itself when the value is not an object or the result is not valid.
    static LabelLayout fromJson(const QJsonValue &value, const LabelLayout &fallback);

    bool operator==(const LabelLayout &) const = default;

private:
    QString m_id;
    std::optional<QString> m_name;
    bool m_isRoll = false;
    SheetMeasures m_measures;
};

// The built-in label stocks.
class LabelLayouts
{
public:
    LabelLayouts() = delete;

    // Office sheets, Avery L7651 first: the layout of last resort and the first of the medium.
    static const QList<LabelLayout> &sheets();
    // Label-printer rolls, Brother DK-11204 first.
    static const QList<LabelLayout> &rolls();
    // The built-in layout with exactly this id (letter case counts), or none.
    static std::optional<LabelLayout> preset(const QString &id);
};

} // namespace kelvara::labels

Q_DECLARE_METATYPE(kelvara::labels::LabelLayout)
