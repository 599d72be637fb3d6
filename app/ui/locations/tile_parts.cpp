/*
 * Builds the pieces of a place row and lets each be set again when the row is reused.
 * HighlightedText splits its text into alternating plain and marked pieces from highlightRanges,
 * and measures and paints them with the same padding so that width and drawing agree. It cuts the
 * text with an ellipsis only when the whole does not fit. TitleLine lays out a name, an optional
 * code chip and a grid symbol. FillLine pairs an occupancy bar with a percent label that is
 * refreshed on every new occupancy and theme change, and Thumbs keeps a pool of part images that
 * only grows.
 */
#include "ui/locations/tile_parts.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "ui/occupancy/occupancy_bar.h"
#include "ui/occupancy/occupancy_display.h"
#include "ui/shared/formatting.h"
#include "ui/shared/part_image.h"
#include "ui/theme/theme.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui::locations {

namespace {

// Horizontal room inside the chip's outline on each side; it is added to the size hints and taken
// off the text area when painting.
constexpr double chipPaddingX = 6;
// Added above and below the line height when the text is a chip.
constexpr double chipPaddingY = 1;
// Space on each side of a marked piece, counted both in naturalWidth and in paintEvent so measured
// and drawn widths match.
constexpr double markPadding = 1;

} // namespace

// --- HighlightedText ---

HighlightedText::HighlightedText(TextRole role, ColorRole color, QWidget *parent)
    : QWidget(parent)
    , m_role(role)
    , m_color(color)
{
    // Mouse events go through to what lies beneath, so presses on the text reach the row holding
    // it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Fonts and line height come from the current theme, so a theme change alters both the size
    // hints and the drawing.
    onThemeChanged(this, [this](const Theme &) {
        updateGeometry();
        update();
    });
}

void HighlightedText::setText(const QString &text, const QString &query)
{
    // Ranges are computed before the comparison, so a new query that marks other letters still
    // repaints when the text itself is the same. Equal text and ranges skip relayout.
    QList<TextRange> ranges = highlightRanges(text, query);
    if (text == m_text && ranges == m_ranges)
        return;
    m_text = text;
    m_ranges = std::move(ranges);
    updateGeometry();
    update();
}

void HighlightedText::setChip(bool chip)
{
    m_chip = chip;
    updateGeometry();
    update();
}

QFont HighlightedText::plainFont() const
{
    return Theme::current().text.font(m_role);
}

QFont HighlightedText::markedFont() const
{
    QFont font = plainFont();
    font.setWeight(QFont::Bold);
    return font;
}

// Sums the pieces in order. For "Shelf" with one range {1, 2}: plain "S", marked "he" plus 2 ×
// markPadding, then the plain tail "lf".
double HighlightedText::naturalWidth() const
{
    const QFontMetricsF plain(plainFont());
    const QFontMetricsF marked(markedFont());
    double width = 0;
    qsizetype at = 0;
    for (const TextRange &range : m_ranges) {
        width += plain.horizontalAdvance(m_text.mid(at, range.start - at));
        width += marked.horizontalAdvance(m_text.mid(range.start, range.length)) + 2 * markPadding;
        at = range.start + range.length;
    }
    return width + plain.horizontalAdvance(m_text.mid(at));
}

bool HighlightedText::isElided() const
{
    // True when the natural width plus any chip padding exceeds the widget's width by more than
    // half a pixel; the tolerance absorbs the rounding up in sizeHint.
    const double padding = m_chip ? 2 * chipPaddingX : 0;
    return naturalWidth() + padding > width() + 0.5;
}

QSize HighlightedText::sizeHint() const
{
    const TextStyle &style = Theme::current().text.style(m_role);
    const double padding = m_chip ? 2 * chipPaddingX : 0;
    const double height = style.lineHeight + (m_chip ? 2 * chipPaddingY : 0);
    // Both sides are rounded up, so a layout that grants the full hint never triggers elision.
    return {int(std::ceil(naturalWidth() + padding)), int(std::ceil(height))};
}

QSize HighlightedText::minimumSizeHint() const
{
    const QFontMetricsF plain(plainFont());
    const double padding = m_chip ? 2 * chipPaddingX : 0;
    // Room for the first letter and the ellipsis.
    const double least = std::min(naturalWidth(), plain.horizontalAdvance(m_text.left(1) + QChar(0x2026)));
    // The smaller value keeps a one-letter text from asking for more than its own width.
    return {int(std::ceil(least + padding)), sizeHint().height()};
}

void HighlightedText::paintEvent(QPaintEvent *)
{
    // An empty text draws nothing, not even the chip outline.
    if (m_text.isEmpty())
        return;
    const Theme &theme = Theme::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF area(rect());
    if (m_chip) {
        painter.setPen(QPen(theme.colors.outlineVariant(), 1));
        painter.setBrush(Qt::NoBrush);
        // The half-pixel inset puts the 1-pixel outline fully inside the widget; the text area is
        // then narrowed by the chip padding.
        painter.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        area.adjust(chipPaddingX, 0, -chipPaddingX, 0);
    }
    const QFont plain = plainFont();
    const QFont marked = markedFont();
    const QColor ink = theme.colors.color(m_color);
    const QColor markInk = theme.colors.onTertiaryContainer();
    const QColor markFill = theme.colors.tertiaryContainer();
    const QString ellipsis(QChar(0x2026));

    double x = area.left();
    const double right = area.right();
    // Only a text that does not fit reserves room for the ellipsis; otherwise every piece is drawn
    // whole.
    const bool cut = isElided();
    const double ellipsisRoom = cut ? QFontMetricsF(plain).horizontalAdvance(ellipsis) : 0;
    // Draws one piece; false once the width is used up (the piece then ended in the ellipsis).
    auto drawPiece = [&](const QString &piece, bool isMarked) {
        if (piece.isEmpty())
            return true;
        const QFont &font = isMarked ? marked : plain;
        const QFontMetricsF metrics(font);
        const double padding = isMarked ? markPadding : 0;
        double width = metrics.horizontalAdvance(piece) + 2 * padding;
        QString shown = piece;
        bool last = false;
        // A piece that would reach into the ellipsis room is elided to what is left. When
        // elidedText returns nothing, a bare ellipsis is drawn. Either way this piece is the last.
        if (cut && x + width > right - ellipsisRoom) {
            const double room = std::max(0.0, right - x - 2 * padding);
            shown = metrics.elidedText(piece, Qt::ElideRight, room);
            if (shown.isEmpty())
                shown = ellipsis;
            width = metrics.horizontalAdvance(shown) + 2 * padding;
            last = true;
        }
        const QRectF box(x, area.top(), width, area.height());
        if (isMarked) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(markFill);
            // The mark's fill is inset by 1 at top and bottom.
            painter.drawRoundedRect(box.adjusted(0, 1, 0, -1), 3, 3);
        }
        painter.setFont(font);
        painter.setPen(isMarked ? markInk : ink);
        painter.drawText(box.adjusted(padding, 0, -padding, 0), Qt::AlignVCenter | Qt::AlignLeft, shown);
        x += width;
        return !last;
    };
    qsizetype at = 0;
    for (const TextRange &range : m_ranges) {
        // Each range is preceded by its plain gap, which is empty for adjacent ranges and then
        // draws nothing. Drawing stops at the first piece that ended in the ellipsis.
        if (!drawPiece(m_text.mid(at, range.start - at), false) || !drawPiece(m_text.mid(range.start, range.length), true))
            return;
        at = range.start + range.length;
    }
    // The plain tail after the last range, or the whole text when there are no ranges.
    drawPiece(m_text.mid(at), false);
}

// --- TitleLine ---

TitleLine::TitleLine(TextRole role, QWidget *parent)
    : QWidget(parent)
    , m_name(new HighlightedText(role, ColorRole::onSurface, this))
    , m_code(new HighlightedText(TextRole::labelMedium, ColorRole::onSurfaceVariant, this))
    , m_grid(createSymbol(QStringLiteral("grid_on"), ColorRole::primary, 16, IconForm::outlined, this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The code is always shown as a chip; only its text and visibility change per place.
    m_code->setChip(true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_name, 0);
    row->addWidget(m_code, 0);
    row->addWidget(m_grid, 0);
    row->addStretch(1);
    // The Maximum policy lets name and code shrink toward their minimum hints, where they elide.
    // The trailing stretch takes the spare room so they stay packed at the start.
    m_name->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    m_code->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void TitleLine::setPlace(const archive::Location &place, const QString &query)
{
    m_name->setText(place.name, query);
    // The code shows only when it is present and differs from the name. Otherwise it is given
    // empty text so that a reused row drops the previous place's code and marks.
    const bool showCode = !place.code.isEmpty() && place.code != place.name;
    m_code->setText(showCode ? place.code : QString(), query);
    m_code->setVisible(showCode);
    m_grid->setVisible(place.gridRows.has_value());
}

// --- FillLine ---

FillLine::FillLine(QWidget *parent)
    : QWidget(parent)
    , m_bar(new occupancy::OccupancyBar({}, 6, this))
    , m_percent(new QLabel(this))
{
    m_bar->setShowDetails(true);
    // The bar takes the free width of the row up to 240; the percent keeps its own width.
    m_bar->setMaximumWidth(240);
    m_bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_percent->setTextFormat(Qt::PlainText);
    m_percent->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_bar, 1, Qt::AlignVCenter);
    row->addWidget(m_percent, 0, Qt::AlignVCenter);
    // The label's font and colour depend on the theme, so a theme change rebuilds them alongside
    // setOccupancy.
    onThemeChanged(this, [this](const Theme &) { refreshPercent(); });
}

void FillLine::setOccupancy(const archive::Occupancy &occupancy)
{
    m_bar->setOccupancy(occupancy);
    refreshPercent();
}

void FillLine::refreshPercent()
{
    const Theme &theme = Theme::current();
    const double fraction = m_bar->occupancy().fraction();
    QFont font = theme.text.font(TextRole::labelSmall);
    font.setWeight(QFont::Bold);
    m_percent->setFont(font);
    QPalette palette = m_percent->palette();
    // The percent is coloured by occupancyColor for the same fraction that the bar shows.
    palette.setColor(QPalette::WindowText, occupancy::occupancyColor(theme.colors, fraction));
    m_percent->setPalette(palette);
    m_percent->setText(occupancy::formatPercent(this, fraction));
}

// --- Thumbs ---

Thumbs::Thumbs(QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(gap);
    // The widget's size follows its images; with the Fixed policy the layout neither stretches nor
    // shrinks it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString Thumbs::toolTipOf(const QString &languageCode, const InventoryRow &row)
{
    // The quantity is formatted for the given language and joined to the part name by " × ", with
    // the colour name on a second line.
    return formatNumber(languageCode, row.lot.quantity) + QStringLiteral(" × ") + row.displayName() + u'\n'
        + row.colorName();
}

void Thumbs::setRows(const QList<InventoryRow> &rows)
{
    auto *row = static_cast<QHBoxLayout *>(layout());
    // The pool only grows: extra images are hidden rather than deleted, so a reused row keeps its
    // widgets.
    while (m_images.size() < rows.size()) {
        auto *image = new PartImage(QString(), size, std::nullopt, this);
        row->addWidget(image);
        m_images.append(image);
    }
    const QString language = languageOf(this);
    for (qsizetype i = 0; i < m_images.size(); ++i) {
        PartImage *image = m_images[i];
        if (i >= rows.size()) {
            image->hide();
            continue;
        }
        const InventoryRow &lot = rows[i];
        image->setUrl(lot.imageUrl());
        // A colour strip is set only when the lot has a colour; otherwise any strip from a
        // previous lot is cleared.
        image->setStripColor(lot.color ? std::optional(catalogColorValue(*lot.color)) : std::nullopt);
        image->setToolTip(plainToolTip(toolTipOf(language, lot)));
        image->show();
    }
    // The whole strip is hidden when there are no rows.
    setVisible(!rows.isEmpty());
}

} // namespace kelvara::ui::locations
