#pragma once

#include <QSizePolicy>
#include <QWidget>

class QBoxLayout;

namespace kelvara::ui::recognition {

// How a photo page's body shares its room between the viewfinder and the panel.
struct PhotoSplitShape
{
    // Beside the viewfinder: the panel's width and how its height follows the body's.
    int panelWidth = 0;
    QSizePolicy::Policy panelHeightBeside = QSizePolicy::Preferred;
    // Below it: how the panel's width follows the body's, and the shares of the height.
    QSizePolicy::Policy panelWidthBelow = QSizePolicy::Preferred;
    int viewfinderShareBelow = 1;
    int panelShareBelow = 1;
};

// A photo page's body: the viewfinder and the panel side by side on a page wide enough for both
// (photoPageSideBySide), else the viewfinder above the panel.
class PhotoSplit : public QWidget
{
public:
    PhotoSplit(const PhotoSplitShape &shape, QWidget *parent = nullptr);

    // Lays out `viewfinder` (made a child of this body) and `panel`; once.
    void setParts(QWidget *viewfinder, QWidget *panel);
    // Arranges the parts for a page `pageWidth` wide, unless they already stand so.
    void arrange(int pageWidth);
    bool isSideBySide() const { return m_sideBySide; }

private:
    const PhotoSplitShape m_shape;
    QBoxLayout *m_split;
    QWidget *m_panel = nullptr;
    bool m_sideBySide = true;
    bool m_arranged = false;
};

} // namespace kelvara::ui::recognition
