#pragma once

#include <QProxyStyle>

namespace kelvara::ui {

// Qt's Fusion style with what the style sheet cannot give in the theme's shapes and colours:
// drop-down fields (QComboBox) drawn as the theme's input fields with a chevron, read from
// the current theme when painted (so they follow a transition frame by frame).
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
};

} // namespace kelvara::ui
