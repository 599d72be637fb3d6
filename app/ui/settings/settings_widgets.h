#pragma once

#include <functional>
#include <optional>

#include <QAbstractButton>
#include <QPushButton>
#include <QStringList>
#include <QVariantAnimation>

#include "preferences.h"
#include "ui/theme/theme_widgets.h"

class QButtonGroup;
class QLabel;
class QMenu;
class QSlider;
class QToolButton;
class QVBoxLayout;

namespace kelvara {
class Providers;
}

namespace kelvara::l10n {
class AppLocalizations;
}

namespace kelvara::ui::settings {

// The texts of a section, in the screen's language.
struct SectionTexts
{
    QString title;
    QString subtitle{};
    // Non-empty: the header offers "How it works", which shows them a blank line apart.
    QStringList help{};
    // The help dialog's title; the section's title when empty.
    QString helpTitle{};
};

// One card of the settings page: a title, an optional subtitle and help, and its rows.
class SettingsSection : public Card
{
    Q_OBJECT
public:
    using Texts = std::function<SectionTexts(const l10n::AppLocalizations &)>;
    explicit SettingsSection(Texts texts, QWidget *parent = nullptr);

    void addRow(QWidget *row);
    QLabel *titleLabel() const { return m_title; }
    QToolButton *helpButton() const { return m_help; }

private:
    void showHelp();

    Texts m_texts;
    QLabel *m_title;
    QLabel *m_subtitle;
    QToolButton *m_help;
    QVBoxLayout *m_rows;
};

// The card of one palette: its four sample colours, a check when selected, its name and its
// description. A click chooses it, also when it is the selected one.
class PaletteChoice : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kWidth = 220;
    explicit PaletteChoice(AppPalette palette, QWidget *parent = nullptr);

    AppPalette palette() const { return m_palette; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    AppPalette m_palette;
    bool m_selected = false;
    // 0 unselected … 1 selected, animated over 200 ms.
    QVariantAnimation m_selection;
    QString m_name;
    QString m_description;
};

// Exactly one of a few choices, side by side; the selected one cannot be deselected.
class SegmentedChoice : public QWidget
{
    Q_OBJECT
public:
    explicit SegmentedChoice(QWidget *parent = nullptr);

    QPushButton *addSegment(const QString &iconName);
    void setSelected(int index);
    int selected() const;
    QList<QPushButton *> segments() const { return m_segments; }

Q_SIGNALS:
    void chosen(int index);

private:
    QButtonGroup *m_group;
    QList<QPushButton *> m_segments;
};

// The language menu button: the current choice and a chevron; its menu lists "Same as system"
// and the six languages, the current one checked and disabled.
class LanguageButton : public QPushButton
{
    Q_OBJECT
public:
    explicit LanguageButton(QWidget *parent = nullptr);

    void setChoice(const std::optional<QString> &code);
    std::optional<QString> choice() const { return m_code; }
    // The menu while it is open.
    QMenu *menu() const { return m_menu; }
    bool isMenuOpen() const;

Q_SIGNALS:
    // The user chose another entry: a language code, or none for the system's language.
    void chosen(const std::optional<QString> &code);

private:
    void toggleMenu();
    void refresh();

    std::optional<QString> m_code;
    QMenu *m_menu = nullptr;
};

// The archive's fill factor: its percentage, a slider from 10 % to 150 % in steps of 5 and,
// away from the default, a reset button. A drag writes once, at its end; a key or the wheel
// writes each step it makes. A failed write clears the dragged value and shows its error.
class FillFactorControl : public QWidget
{
    Q_OBJECT
public:
    explicit FillFactorControl(Providers &providers, QWidget *parent = nullptr);

    // The value stored in the archive.
    void setStored(double fillFactor);
    // The value shown: the dragged one while there is one, else the stored one.
    double shownValue() const;
    std::optional<double> draggedValue() const { return m_dragged; }
    QSlider *slider() const { return m_slider; }
    QLabel *valueLabel() const { return m_label; }
    QPushButton *resetButton() const { return m_reset; }

private:
    void refresh();
    void write(std::optional<double> value);

    Providers &m_providers;
    double m_stored = 0.6;
    std::optional<double> m_dragged;
    QLabel *m_label;
    QSlider *m_slider;
    QPushButton *m_reset;
};

} // namespace kelvara::ui::settings
