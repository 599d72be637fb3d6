#pragma once

#include <functional>

#include <QComboBox>

class QAbstractItemDelegate;

// A drop-down whose entries are a symbol at 18, 8 of gap and a one-line text cut with an
// ellipsis, indented 16 per level (the place and kind choosers).
namespace kelvara::ui {

class ChooserCombo : public QComboBox
{
    Q_OBJECT
public:
    // An entry's level of depth (int, 0 when not set).
    static constexpr int depthRole = Qt::UserRole + 64;
    static constexpr int iconSize = 18;
    static constexpr int iconGap = 8;
    static constexpr int indentPerLevel = 16;

    explicit ChooserCombo(QWidget *parent = nullptr);

    // What the closed field shows for the current entry, given the width it has; without it the
    // entry's symbol and text.
    using ClosedText = std::function<QString(int index, const QFont &font, int width)>;
    void setClosedText(ClosedText closedText);
    // The text the closed field shows now.
    QString closedText() const;

    // Opens the list under the whole field the drop-down sits in (its symbol in front too), not
    // only under the part that shows the text.
    void showPopup() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect labelRect() const;

    ClosedText m_closedText;
};

// The delegate that draws the entries above (symbol, text, indent by ChooserCombo::depthRole), for
// lists of places outside a drop-down.
QAbstractItemDelegate *createChooserDelegate(QObject *parent);

} // namespace kelvara::ui
