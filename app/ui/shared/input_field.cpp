/*
 * Wraps any editor in an outlined field with a label that moves onto the outline. The constructor
 * adopts the editor, filters its focus and enabled events and connects its change signal to
 * refresh. Geometry flows from boxRect, the box below kLabelRoom, to editorRect and arrange, which
 * place the editor and the optional leading and trailing controls; sizeHint and heightForWidth add
 * the wrapped helper text below the box. paintEvent draws the fill, then the outline with a gap
 * where the floating label sits, then the label and the helper. Colours follow the state in the
 * order disabled, error, focus, hover. The label floats while the editor has focus or content, and
 * a line edit's hint shows only then.
 */
#include "ui/shared/input_field.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QTextEdit>
#include <QtMath>

#include "ui/theme/theme.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui {

namespace {

// Room above the box for the upper half of the floating label.
constexpr int kLabelRoom = 8;
constexpr int kFieldPadding = 12;
// A side with no control takes kFieldPadding; one with a control takes at least this square.
constexpr int kAffixBox = 48;
constexpr int kHelperGap = 4;
constexpr int kHelperIndent = 16;

QSize affixSize(const QWidget *affix)
{
    // A control whose minimum exceeds its hint keeps its minimum.
    return affix->sizeHint().expandedTo(affix->minimumSize());
}

// The room of a control before or after the text: a 48 square, wider for a row of buttons.
int affixWidth(const QWidget *affix)
{
    // A 30-wide icon button still takes 48, while a 96-wide row of buttons takes 96.
    return affix ? qMax(kAffixBox, affixSize(affix).width()) : kFieldPadding;
}

bool isMultiLine(const QWidget *editor)
{
    return qobject_cast<const QPlainTextEdit *>(editor) || qobject_cast<const QTextEdit *>(editor);
}

} // namespace

InputField::InputField(QWidget *editor, const QString &label, QWidget *parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_label(label)
{
    setAttribute(Qt::WA_Hover);
    editor->setParent(this);
    if (qobject_cast<QComboBox *>(editor))
        editor->setProperty("kelvaraInField", true);
    else
        markBare(editor);
    setTextStyle(editor, TextRole::bodyLarge);
    // The filter sees the editor's focus changes, which decide whether the label floats and
    // whether the hint shows.
    editor->installEventFilter(this);
    // Focusing the field focuses the editor.
    setFocusProxy(editor);
    // The fixed vertical policy takes its height from sizeHint, which includes the helper's lines.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Each editor kind's change signal reruns refresh. Editors of other kinds connect nothing and
    // count as always having content.
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        connect(line, &QLineEdit::textChanged, this, &InputField::refresh);
    else if (auto *combo = qobject_cast<QComboBox *>(editor))
        connect(combo, &QComboBox::currentIndexChanged, this, &InputField::refresh);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(editor))
        connect(plain, &QPlainTextEdit::textChanged, this, &InputField::refresh);
    else if (auto *rich = qobject_cast<QTextEdit *>(editor))
        connect(rich, &QTextEdit::textChanged, this, &InputField::refresh);
    // A new theme can bring other fonts and sizes, so the size hint and the placement are redone.
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] {
        updateGeometry();
        arrange();
    });
    arrange();
}

void InputField::setLabel(const QString &label)
{
    m_label = label;
    // The label is given as the accessible name of both the field and the editor.
    setAccessibleName(label);
    m_editor->setAccessibleName(label);
    update();
}

void InputField::setHint(const QString &hint)
{
    m_hint = hint;
    refresh();
}

void InputField::setLeading(QWidget *leading)
{
    // The previous control is deleted, because the field owns it.
    delete m_leading;
    m_leading = leading;
    if (leading) {
        leading->setParent(this);
        leading->show();
    }
    arrange();
}

void InputField::setTrailing(QWidget *trailing)
{
    delete m_trailing;
    m_trailing = trailing;
    if (trailing) {
        trailing->setParent(this);
        trailing->show();
    }
    arrange();
}

void InputField::setHelperText(const QString &text)
{
    if (text == m_helper)
        return;
    // The height can change only when there was or will be a helper line.
    const bool hadLine = !m_helper.isEmpty();
    m_helper = text;
    // Another text may take another number of lines.
    if (hadLine || !text.isEmpty())
        updateGeometry();
    update();
}

void InputField::setError(bool error)
{
    if (error == m_error)
        return;
    m_error = error;
    update();
}

bool InputField::editorHasFocus() const
{
    const QWidget *focus = QApplication::focusWidget();
    // Focus on a child of the editor also counts, as in a combo box that has its own line edit.
    return focus && (focus == m_editor || m_editor->isAncestorOf(focus));
}

bool InputField::editorHasContent() const
{
    if (auto *line = qobject_cast<const QLineEdit *>(m_editor))
        return !line->text().isEmpty();
    // A combo box always counts as filled, so its label always floats.
    if (qobject_cast<const QComboBox *>(m_editor))
        return true;
    if (auto *plain = qobject_cast<const QPlainTextEdit *>(m_editor))
        return !plain->toPlainText().isEmpty();
    if (auto *rich = qobject_cast<const QTextEdit *>(m_editor))
        return !rich->toPlainText().isEmpty();
    return true;
}

bool InputField::isLabelFloating() const
{
    return !m_label.isEmpty() && (editorHasFocus() || editorHasContent());
}

void InputField::setDense(bool dense)
{
    m_dense = dense;
    updateGeometry();
    arrange();
}

QRect InputField::boxRect() const
{
    // A multi-line editor gets its minimum height plus 16 above and below, and never less than
    // boxHeight. A 48-high notes editor gives a box of at least 80.
    int height = m_dense ? denseBoxHeight : boxHeight;
    if (isMultiLine(m_editor))
        height = qMax(boxHeight, m_editor->minimumHeight() + 2 * 16);
    return {0, kLabelRoom, width(), height};
}

QRect InputField::editorRect() const
{
    const QRect box = boxRect();
    const int left = affixWidth(m_leading);
    const int right = box.right() + 1 - affixWidth(m_trailing);
    if (qobject_cast<const QComboBox *>(m_editor)) {
        // The whole height, so that a click anywhere opens the list; its chevron at the end.
        return {left, box.top() + 2, box.right() - 4 - left, box.height() - 4};
    }
    if (isMultiLine(m_editor))
        return {left, box.top() + 16, right - left, box.height() - 32};
    // A single-line editor is centred vertically. In a box 56 high, an editor whose hint is 24
    // sits 16 below the box's top.
    const int height = qMin(box.height() - 4, m_editor->sizeHint().height());
    return {left, box.top() + (box.height() - height) / 2, right - left, height};
}

void InputField::arrange()
{
    m_editor->setGeometry(editorRect());
    const QRect box = boxRect();
    if (m_leading) {
        const int room = affixWidth(m_leading);
        // The control is capped at its room and at 48 high, then centred in its room and in the
        // box's height.
        const QSize s = affixSize(m_leading).boundedTo(QSize(room, kAffixBox));
        m_leading->setGeometry(QRect(QPoint(box.left() + (room - s.width()) / 2,
                                            box.top() + (box.height() - s.height()) / 2), s));
    }
    if (m_trailing) {
        const int room = affixWidth(m_trailing);
        const QSize s = affixSize(m_trailing).boundedTo(QSize(room, kAffixBox));
        // The trailing room ends at the box's right edge.
        m_trailing->setGeometry(QRect(QPoint(box.right() + 1 - room + (room - s.width()) / 2,
                                             box.top() + (box.height() - s.height()) / 2), s));
    }
    update();
}

void InputField::refresh()
{
    // A hint shows only while the label is out of the way.
    if (auto *line = qobject_cast<QLineEdit *>(m_editor))
        line->setPlaceholderText(isLabelFloating() || m_label.isEmpty() ? m_hint : QString());
    update();
}

QRect InputField::helperRect(int width) const
{
    // The helper is indented 16 on each side. qMax keeps the width at least 1 for very narrow
    // fields.
    const int room = qMax(1, width - 2 * kHelperIndent);
    const QFontMetrics metrics(Theme::current().text.font(TextRole::bodySmall));
    const int height = metrics.boundingRect(QRect(0, 0, room, QWIDGETSIZE_MAX), Qt::TextWordWrap, m_helper).height();
    // The helper starts 4 below the box and is at least one line tall.
    return {kHelperIndent, kLabelRoom + boxRect().height() + kHelperGap, room, qMax(height, metrics.height())};
}

bool InputField::hasHeightForWidth() const
{
    return !m_helper.isEmpty();
}

int InputField::heightForWidth(int width) const
{
    const int box = kLabelRoom + boxRect().height();
    // A layout asks at the width it has, which a field of fixed width does not take.
    return m_helper.isEmpty() ? box : helperRect(qMin(width, maximumWidth())).bottom() + 1;
}

QSize InputField::sizeHint() const
{
    const QSize editor = m_editor->sizeHint();
    // The width is at least 120.
    const int width = qMax(editor.width() + affixWidth(m_leading) + affixWidth(m_trailing), 120);
    // The helper's lines at the width the field has: a layout that keeps the height of a fixed
    // policy at the hint would cut the lines heightForWidth gives. Its width is fixed, or the one
    // a layout gave it (one line before the first).
    int at = QWIDGETSIZE_MAX;
    // The helper wraps at the fixed width, or at the width a layout gave. Before any resize it
    // uses an unbounded width, which keeps the helper on one line.
    if (minimumWidth() == maximumWidth())
        at = maximumWidth();
    else if (testAttribute(Qt::WA_Resized))
        at = this->width();
    return {width, heightForWidth(at)};
}

int InputField::labelWidthHint() const
{
    if (m_label.isEmpty())
        return 0;
    const Theme &theme = Theme::current();
    const double floating = QFontMetricsF(theme.text.font(TextRole::bodySmall)).horizontalAdvance(m_label)
                            + 2 * (kFieldPadding + theme.input().labelGap);
    const double inside = QFontMetricsF(theme.text.font(TextRole::bodyLarge)).horizontalAdvance(m_label)
                          + affixWidth(m_leading) + affixWidth(m_trailing);
    return qCeil(qMax(floating, inside));
}

QSize InputField::minimumSizeHint() const
{
    // The width is both affix rooms plus 40 for the text.
    return {affixWidth(m_leading) + affixWidth(m_trailing) + 40, sizeHint().height()};
}

bool InputField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_editor) {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            refresh();
            break;
        case QEvent::EnabledChange:
            update();
            break;
        default:
            break;
        }
    }
    // Returning false lets the editor still receive every event.
    return false;
}

void InputField::resizeEvent(QResizeEvent *event)
{
    // Another width may wrap the helper onto another number of lines.
    if (!m_helper.isEmpty() && heightForWidth(event->oldSize().width()) != heightForWidth(event->size().width()))
        updateGeometry();
    arrange();
}

void InputField::mousePressEvent(QMouseEvent *event)
{
    // A click on the box's padding goes to the editor.
    if (!boxRect().contains(event->position().toPoint()) || !m_editor->isEnabled()) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_editor->setFocus(Qt::MouseFocusReason);
    // A click on a combo box field opens its list at once.
    if (auto *combo = qobject_cast<QComboBox *>(m_editor))
        combo->showPopup();
}

void InputField::enterEvent(QEnterEvent *)
{
    m_hovered = true;
    update();
}

void InputField::leaveEvent(QEvent *)
{
    m_hovered = false;
    update();
}

void InputField::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}

void InputField::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::current();
    const InputStyle input = theme.input();
    const bool enabled = m_editor->isEnabled();
    const bool focused = editorHasFocus();
    BorderSide side = input.enabledBorder;
    // Precedence is disabled, then error, then focus, then hover. An error border is as wide as
    // the focused one while focused, and otherwise the wider of the error and enabled widths.
    if (!enabled)
        side = {input.disabledBorder.color, input.enabledBorder.width};
    else if (m_error)
        side = {input.errorBorder.color, focused ? input.focusedBorder.width : qMax(input.errorBorder.width, input.enabledBorder.width)};
    else if (focused)
        side = input.focusedBorder;
    else if (m_hovered)
        side = {input.hoveredBorder.color, qMax(input.hoveredBorder.width, input.enabledBorder.width)};

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(boxRect());
    const double w = side.width;
    // The outline is inset by half the pen width, so the whole stroke stays inside the box.
    const QRectF outline = box.adjusted(w / 2, w / 2, -w / 2, -w / 2);

    painter.setPen(Qt::NoPen);
    painter.setBrush(input.fill);
    // The fill is drawn first without a pen, so the outline is drawn over it.
    painter.drawRoundedRect(outline, input.radius, input.radius);

    QColor labelColor = m_error ? theme.colors.error() : focused ? input.focusedLabelColor : input.labelColor;
    // A disabled label is onSurface at 38% opacity whatever the other state.
    if (!enabled)
        labelColor = withOpacity(theme.colors.onSurface(), 0.38);
    const bool floating = isLabelFloating();
    const QFont small = theme.text.font(TextRole::bodySmall);
    const QFontMetricsF smallMetrics(small);
    const double labelX = kFieldPadding + input.labelGap;
    // The label is capped at the box width less the padding on both sides, and is elided beyond
    // that.
    const double labelWidth = qMin(smallMetrics.horizontalAdvance(m_label), box.width() - 2 * labelX);

    painter.save();
    if (floating) {
        // The outline leaves a gap round the label.
        QPainterPath clip;
        clip.addRect(rect());
        QPainterPath gap;
        // The gap runs from the top to just below the stroke and reaches labelGap past each end of
        // the label, which cuts the outline out behind it.
        gap.addRect(QRectF(labelX - input.labelGap, 0, labelWidth + 2 * input.labelGap, kLabelRoom + w + 1));
        painter.setClipPath(clip.subtracted(gap));
    }
    painter.setPen(QPen(side.color, w));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(outline, input.radius, input.radius);
    // restore drops the clip, so the label and helper draw unclipped.
    painter.restore();

    if (!m_label.isEmpty()) {
        painter.setPen(labelColor);
        if (floating) {
            painter.setFont(small);
            // The floating label is centred on y = kLabelRoom, the box's top edge.
            const QRectF labelRect(labelX, kLabelRoom - smallMetrics.height() / 2, labelWidth, smallMetrics.height());
            painter.drawText(labelRect, Qt::AlignLeft | Qt::AlignVCenter,
                             smallMetrics.elidedText(m_label, Qt::ElideRight, labelWidth));
        } else {
            const QFont large = theme.text.font(TextRole::bodyLarge);
            painter.setFont(large);
            const QRect at = editorRect();
            const QFontMetricsF metrics(large);
            // The resting label sits in the editor's column, centred in the box's height.
            const QRectF labelRect(at.left(), box.top(), at.width(), box.height());
            painter.drawText(labelRect, Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(m_label, Qt::ElideRight, at.width()));
        }
    }

    if (!m_helper.isEmpty()) {
        painter.setFont(small);
        painter.setPen(m_error ? theme.colors.error() : enabled ? theme.colors.onSurfaceVariant()
                                                              : withOpacity(theme.colors.onSurface(), 0.38));
        // Wrapped, never cut: it says what the field takes.
        painter.drawText(helperRect(width()), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_helper);
    }
}

QPlainTextEdit *createNotesEditor(const QString &text, QWidget *parent)
{
    auto *notes = new QPlainTextEdit(parent);
    notes->setTabChangesFocus(true);
    notes->setPlainText(text);
    // Room for two lines in the font the field gives it.
    const int twoLines = 2 * QFontMetrics(Theme::current().text.font(TextRole::bodyLarge)).lineSpacing()
        + 2 * qCeil(notes->document()->documentMargin());
    // Equal minimum and maximum heights fix the editor's height. InputField then makes the box
    // that height plus 32.
    notes->setStyleSheet(QStringLiteral("QPlainTextEdit { min-height: %1px; max-height: %1px; }").arg(twoLines));
    return notes;
}

} // namespace kelvara::ui
