#pragma once

#include <array>

#include <QColor>
#include <QIcon>
#include <QString>
#include <QWidget>

#include "data/archive/archive_records.h"
#include "ui/icons.h"
#include "ui/shared/input_field.h"

class QComboBox;

// The place kinds as every screen shows them: their display order, symbols and colours, the
// kind badge and the kind chooser.
namespace kelvara::ui {

// The order in which choosers, chips, sorts and lists show the kinds (not their stored order).
inline constexpr std::array<archive::LocationKind, archive::locationKindCount> locationKindOrder{
    archive::LocationKind::warehouse, archive::LocationKind::furniture, archive::LocationKind::shelf,
    archive::LocationKind::cabinet,   archive::LocationKind::box,       archive::LocationKind::drawer,
    archive::LocationKind::compartment, archive::LocationKind::bag,
};

// The kind's symbol: its name in the icon set and its form.
struct KindSymbol
{
    QString name;
    IconForm form = IconForm::outlined;
};
KindSymbol locationKindSymbol(archive::LocationKind kind);
// The kind's symbol drawn in `color` (or in the palette's text colour without one).
QIcon locationKindIcon(archive::LocationKind kind, const QColor &color = QColor());
// The kind's own colour, the same in every palette.
QColor locationKindColor(archive::LocationKind kind);

// A size × size square with corners of 0.28 × size, tinted with the kind's colour over
// surfaceContainerLow, holding its symbol at 0.56 × size.
class LocationKindBadge : public QWidget
{
    Q_OBJECT
public:
    LocationKindBadge(archive::LocationKind kind, double size, QWidget *parent = nullptr);

    void setKind(archive::LocationKind kind);
    archive::LocationKind kind() const { return m_kind; }

    // 18 % of the way from surfaceContainerLow to the kind's colour.
    static QColor fillColor(archive::LocationKind kind);
    // 20 % of the way from the kind's colour to onSurface.
    static QColor symbolColor(archive::LocationKind kind);

    QSize sizeHint() const override { return {qRound(m_size), qRound(m_size)}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    archive::LocationKind m_kind;
    double m_size;
};

// The kind chooser: a drop-down field labelled "Type" with the eight kinds in display order,
// each its symbol at 18, 8 of gap and its name.
class LocationKindDropdown : public InputField
{
    Q_OBJECT
public:
    explicit LocationKindDropdown(archive::LocationKind value, QWidget *parent = nullptr);

    archive::LocationKind value() const;
    void setValue(archive::LocationKind kind);
    QComboBox *comboBox() const;

Q_SIGNALS:
    // The user chose a kind.
    void changed(kelvara::archive::LocationKind kind);
};

} // namespace kelvara::ui
