#pragma once

#include <QProxyStyle>

namespace kelvara::ui {

// Qt's Fusion style with what the style sheet cannot give in the theme's shapes and colours,
// read from the current theme when painted (so they follow a transition frame by frame):
// - drop-down fields (QComboBox) drawn as the theme's input fields with a chevron;
// - the symbols inside buttons (uncoloured icons of ui/icons.h) drawn in the button's
//   foreground for its kind and state (buttonForeground, ui/theme/theme_widgets.h), at 18 in
//   push buttons and chips and 24 in icon buttons. The style sheet draws buttons whole, so a
//   button's symbol is given that colour as the button is about to paint;
// - check boxes, radio buttons, sliders and progress bars (QProgressBar, the busy one moving)
//   drawn as the theme's controls (ui/theme/control_painting.h);
// - the keyboard focus drawn as a ring in primary, and no focus frame after a click.
class KelvaraProxyStyle : public QProxyStyle
{
    Q_OBJECT
public:
    KelvaraProxyStyle();

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                         const QWidget *widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    void polish(QWidget *widget) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void drawField(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                   const QWidget *widget) const;
};

} // namespace kelvara::ui
