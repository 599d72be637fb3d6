#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QPlainTextEdit;

namespace kelvara::ui {

// The theme's input field around an editor (a QLineEdit, QComboBox, QPlainTextEdit): the filled,
// outlined box with a label that floats into the outline's gap while the editor has the focus or
// content (a drop-down always has content), an optional control before and after the text, and a
// helper line below it. The editor is made bare: the field draws its box and label.
//
//   auto *name = new QLineEdit;
//   auto *field = new InputField(name, l.name());
//   field->setHelperText(l.locationCodeHelp());
//   field->setError(!valid);              // outline and helper line in the error colour
class InputField : public QWidget
{
    Q_OBJECT
public:
    // The box's height without the floating label's room and the helper line.
    static constexpr int boxHeight = 56;
    static constexpr int denseBoxHeight = 48;

    InputField(QWidget *editor, const QString &label, QWidget *parent = nullptr);

    QWidget *editor() const { return m_editor; }
    QString label() const { return m_label; }
    void setLabel(const QString &label);
    // Shown in an empty line edit while its label floats.
    void setHint(const QString &hint);

    // A symbol or a small button before or after the text, in a 48 × 48 square (wider for a row of
    // buttons); the field takes it over.
    void setLeading(QWidget *leading);
    void setTrailing(QWidget *trailing);
    QWidget *leading() const { return m_leading; }
    QWidget *trailing() const { return m_trailing; }

    // A lower box (48) for search fields in toolbars.
    void setDense(bool dense);
    bool isDense() const { return m_dense; }

    // A line below the box, wrapped onto more lines where it needs them; none when empty.
    void setHelperText(const QString &text);
    QString helperText() const { return m_helper; }
    // The outline, the label and the helper line in the error colour.
    void setError(bool error);
    bool hasError() const { return m_error; }

    // Whether the label sits in the outline now (else inside the box, where the text goes).
    bool isLabelFloating() const;
    // Where the editor goes in the field.
    QRect editorRect() const;

    // The narrowest width at which the label shows whole, in the outline and inside the box.
    int labelWidthHint() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // With a helper line, the height depends on the width it wraps in.
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    bool editorHasFocus() const;
    bool editorHasContent() const;
    QRect boxRect() const;
    // Where the helper line goes in a field `width` wide.
    QRect helperRect(int width) const;
    void arrange();
    void refresh();

    QWidget *m_editor;
    QString m_label;
    QString m_hint;
    QPointer<QWidget> m_leading;
    QPointer<QWidget> m_trailing;
    QString m_helper;
    bool m_error = false;
    bool m_hovered = false;
    bool m_dense = false;
};

// The editor of a dialog's notes: plain text on several lines, two lines high, Tab moving the
// focus on; put it in an InputField labelled "Notes".
QPlainTextEdit *createNotesEditor(const QString &text, QWidget *parent = nullptr);

} // namespace kelvara::ui
