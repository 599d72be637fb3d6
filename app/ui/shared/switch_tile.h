#pragma once

#include <QAbstractButton>
#include <QString>
#include <QWidget>

class QLabel;

namespace kelvara::ui {

// An on/off switch of the theme: a track 52 × 32 with rounded ends and a round handle, on in
// primary with the handle in onPrimary at the end, off outlined in surfaceContainerHighest with a
// smaller handle in outline at the start; disabled at 38 %.
class ToggleSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget *parent = nullptr);

    QSize sizeHint() const override { return {52, 32}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A row of options: the title, an optional help line under it (at most two lines), and a switch
// at the end; a click anywhere on the row flips the switch. Plain text.
class SwitchTile : public QWidget
{
    Q_OBJECT
public:
    explicit SwitchTile(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setHelp(const QString &help);
    // Shows the value without telling anyone.
    void setChecked(bool checked);
    bool isChecked() const;

    ToggleSwitch *toggle() const { return m_switch; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *helpLabel() const { return m_help; }

Q_SIGNALS:
    // The user flipped the switch.
    void toggled(bool checked);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QLabel *m_title;
    QLabel *m_help;
    ToggleSwitch *m_switch;
};

} // namespace kelvara::ui
