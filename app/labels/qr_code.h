#pragma once

#include <optional>

#include <QList>
#include <QPainterPath>
#include <QString>

namespace kelvara::labels {

// A QR code, as its square of modules.
class QrCode
{
public:
    // How much of the code may be damaged and still read: 7, 15, 25 or 30 %.
    enum class Level { low, medium, quartile, high };

    // The text's UTF-8 bytes as a QR code at `level`; none when they do not fit any QR code
    // version.
    static std::optional<QrCode> encode(const QString &text, Level level = Level::medium);

    // Modules on a side (21 for version 1, 4 more per version).
    int size() const { return m_size; }
    int version() const { return m_version; }
    bool isDark(int x, int y) const;

    // The outline of the dark modules as one path in module units (one module = 1 × 1,
    // the code's top-left corner at 0,0), to be filled with the winding rule. One path
    // without inner edges, so that no viewer shows seams between neighbouring modules.
    QPainterPath outline() const;

private:
    int m_size = 0;
    int m_version = 0;
    QList<bool> m_modules;
};

} // namespace kelvara::labels
