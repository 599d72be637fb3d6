#include "labels/qr_code.h"

#include <vector>

#include <qrencode.h>

namespace kelvara::labels {

std::optional<QrCode> QrCode::encode(const QString &text, Level level)
{
    static constexpr QRecLevel levels[] = {QR_ECLEVEL_L, QR_ECLEVEL_M, QR_ECLEVEL_Q, QR_ECLEVEL_H};
    const QByteArray bytes = text.toUtf8();
    QRcode *encoded = QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()),
                                        0, levels[int(level)]);
    if (!encoded)
        return std::nullopt;
    QrCode code;
    code.m_size = encoded->width;
    code.m_version = encoded->version;
    code.m_modules.resize(qsizetype(encoded->width) * encoded->width);
    for (qsizetype i = 0; i < code.m_modules.size(); ++i)
        code.m_modules[i] = (encoded->data[i] & 1) != 0;
    QRcode_free(encoded);
    return code;
}

bool QrCode::isDark(int x, int y) const
{
    return x >= 0 && y >= 0 && x < m_size && y < m_size && m_modules[qsizetype(y) * m_size + x];
}

QPainterPath QrCode::outline() const
{
    // Every side of a dark module that faces a light one (or the border) is an edge,
    // directed clockwise round its module; joined end to start, the edges make closed
    // loops, clockwise round dark areas and counter-clockwise round light holes in them.
    struct Edge
    {
        int from;
        int to;
        int direction; // 0 right, 1 down, 2 left, 3 up
    };
    const int stride = m_size + 1;
    std::vector<Edge> edges;
    std::vector<std::vector<int>> leaving(size_t(stride) * stride);
    auto add = [&](int x0, int y0, int x1, int y1, int direction) {
        const int from = y0 * stride + x0;
        leaving[size_t(from)].push_back(int(edges.size()));
        edges.push_back({from, y1 * stride + x1, direction});
    };
    for (int y = 0; y < m_size; ++y) {
        for (int x = 0; x < m_size; ++x) {
            if (!isDark(x, y))
                continue;
            if (!isDark(x, y - 1))
                add(x, y, x + 1, y, 0);
            if (!isDark(x + 1, y))
                add(x + 1, y, x + 1, y + 1, 1);
            if (!isDark(x, y + 1))
                add(x + 1, y + 1, x, y + 1, 2);
            if (!isDark(x - 1, y))
                add(x, y + 1, x, y, 3);
        }
    }

    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    std::vector<bool> used(edges.size(), false);
    auto point = [stride](int vertex) { return QPointF(vertex % stride, vertex / stride); };
    for (size_t first = 0; first < edges.size(); ++first) {
        if (used[first])
            continue;
        path.moveTo(point(edges[first].from));
        int current = int(first);
        while (true) {
            used[size_t(current)] = true;
            const Edge &edge = edges[size_t(current)];
            int next = -1;
            for (int candidate : leaving[size_t(edge.to)]) {
                if (!used[size_t(candidate)]) {
                    next = candidate;
                    break;
                }
            }
            // A corner only where the direction changes, so straight runs stay one line.
            if (next < 0 || edges[size_t(next)].direction != edge.direction)
                path.lineTo(point(edge.to));
            if (next < 0)
                break;
            current = next;
        }
        path.closeSubpath();
    }
    return path;
}

} // namespace kelvara::labels
