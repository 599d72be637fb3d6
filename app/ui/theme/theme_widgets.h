#pragma once

#include <functional>
#include <optional>

#include <QFrame>

#include "ui/icons.h"
#include "ui/theme/theme.h"

class QAbstractButton;
class QAbstractScrollArea;
class QLabel;
class QMenu;

// Styling the interface's widgets through the current theme. Every helper here follows the
// theme: a palette or brightness change restyles the widget without rebuilding it.
//
//   setTextStyle(label, TextRole::titleMedium, ColorRole::onSurfaceVariant);
//   styleButton(save, ButtonKind::filled);       // filled, tonal, outlined, text, danger, fab
//   save->setIcon(icon("check"));                // no colour: drawn in the button's foreground
//   styleChip(chip);                             // a checkable QPushButton or QToolButton
//   markInputError(field, true);                 // outline in the error colour
//   QMenu *menu = createMenu(this);              // then menuItem(...) (ui/shared/menu_item.h)
//   auto *card = new Card(this);                 // a card of the theme, with a layout inside
//   auto *name = createLabel(TextRole::titleMedium, ColorRole::onSurface);   // plain text, wrapped
//   auto *cart = createSymbol("shopping_cart", ColorRole::onSurfaceVariant, 24);
//   onThemeChanged(this, [this](const Theme &t) { m_pin->setPixmap(icon("add", t.colors.primary()).pixmap(18)); });
//
// Input fields (QLineEdit, QTextEdit, QPlainTextEdit, QComboBox), icon buttons
// (QToolButton), menus, tooltips and scroll bars are styled without a helper.
namespace kelvara::ui {

// Calls `apply` with the current theme now and after every change of it (every frame of a
// transition), as long as `context` lives.
void onThemeChanged(QObject *context, std::function<void(const Theme &)> apply);

// The widget's font becomes the text style `role`, and, with `color`, its text (WindowText
// and Text) that colour role.
void setTextStyle(QWidget *widget, TextRole role, std::optional<ColorRole> color = std::nullopt);
// Only the text colour.
void setTextColor(QWidget *widget, ColorRole color);

// A label in the text style `role` and the colour `color` that shows its text as text, never as
// markup (names from the archive, the catalogue or a file may hold "<" and "&"), wrapped.
QLabel *createLabel(TextRole role, ColorRole color, QWidget *parent = nullptr);
// A label showing the symbol `name` at `size` × `size` in the colour `color`.
QLabel *createSymbol(const QString &name, ColorRole color, int size, IconForm form = IconForm::outlined,
                     QWidget *parent = nullptr);

// The kind of a button (ButtonKind in ui/theme/theme.h): its fill and colours from the style
// sheet, its symbols in its foreground (see ui/icons.h).
void styleButton(QAbstractButton *button, ButtonKind kind);
// The kind styleButton gave the button; none for a button without one.
std::optional<ButtonKind> buttonKindOf(const QAbstractButton *button);
// The colour of the button's text and symbols now, for its kind, chip or icon-button form, its
// checked and enabled state (the same colours the style sheet gives).
QColor buttonForeground(const QAbstractButton *button, const Theme &theme);

// A filter chip: the palette's outline, corners of 8; checked in secondaryContainer.
void styleChip(QAbstractButton *chip);

// Draws an input field's outline in the error colour (or not).
void markInputError(QWidget *field, bool error);

// A field inside a component that draws its own outline and fill.
void markBare(QWidget *field);

// Keeps the vertical scroll bar's lane in `area` whether or not it scrolls: the bar is always
// there and shows no handle while there is nothing to scroll, so the content does not narrow
// (and shift) the moment it grows past the view.
void keepScrollBarLane(QAbstractScrollArea *area);

// A popup menu in the theme's shape: rounded, outlined, 6 of padding above and below.
QMenu *createMenu(QWidget *parent);

// A thin line in the divider colour.
QFrame *createDivider(Qt::Orientation orientation, QWidget *parent = nullptr);

// A card: the theme's card colour (or `background`), corners and outline. Lay out its
// content in it as in any QFrame.
class Card : public QFrame
{
    Q_OBJECT
public:
    explicit Card(QWidget *parent = nullptr);
    // Tinted with another colour role (primaryContainer, tertiaryContainer, ...).
    explicit Card(ColorRole background, QWidget *parent = nullptr);

    void setBackground(std::optional<ColorRole> background);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<ColorRole> m_background;
};

// A highlighted panel of KelvaraStyle::panel; its colour is a function of the theme
// (KelvaraStyle's accent when not given). With a hard shadow the panel's body leaves the
// last 3 logical pixels at the right and bottom to it.
class Panel : public QFrame
{
    Q_OBJECT
public:
    using ColorOf = std::function<QColor(const Theme &)>;
    Panel(bool bordered, ColorOf color = {}, QWidget *parent = nullptr);

    void setBordered(bool bordered);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_bordered;
    ColorOf m_color;
};

} // namespace kelvara::ui
