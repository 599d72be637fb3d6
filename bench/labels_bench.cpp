// The labels document of 500 places, each with its parts listed and its QR code, on an
// office sheet and on a roll (one page per label). Prints the slower of the two.
#include <algorithm>

#include <QGuiApplication>

#include "bench_support.h"
#include "labels/labels_pdf.h"

using namespace kelvara;
using namespace kelvara::labels;

namespace {

const int labelCount = bench::sized(500, 50);
const int runs = bench::sized(5, 1);

// Drawers of a cabinet wall: codes, names, paths and up to 20 parts each, the same on every run.
QList<LabelData> makeLabels()
{
    const QStringList names{QStringLiteral("Brick 2 x 4"), QStringLiteral("Plate 1 x 2"),
                            QStringLiteral("Technic, Liftarm Thick 1 x 15"), QStringLiteral("Slope 45 2 x 2"),
                            QStringLiteral("Tile 1 x 1 with Groove"), QStringLiteral("Technic Axle Pin with Friction")};
    const QStringList colors{QStringLiteral("Red"), QStringLiteral("Light Bluish Gray"), QStringLiteral("Black"),
                             QStringLiteral("Trans-Clear"), QStringLiteral("Bright Light Orange")};
    QList<LabelData> labels;
    for (int i = 0; i < labelCount; ++i) {
        LabelData label;
        label.id = QStringLiteral("3f2504e0-4f89-41d3-9a0c-%1").arg(i, 12, 10, QLatin1Char('0'));
        label.title = QStringLiteral("%1%2").arg(QChar(u'A' + i % 26)).arg(i / 26 + 1);
        label.subtitle = QStringLiteral("Drawer %1 of cabinet %2").arg(i % 40 + 1).arg(i / 40 + 1);
        label.path = QStringLiteral("Workshop › Cabinet wall › Cabinet %1").arg(i / 40 + 1);
        for (int p = 0; p < (i * 7) % 21; ++p)
            label.contents.append({QString::number(3000 + p), names[(i + p) % names.size()],
                                   colors[(i * 3 + p) % colors.size()], quint32(0x102030 * (p + 1)) & 0xFFFFFF,
                                   QString()});
        labels.append(label);
    }
    return labels;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    LabelsPdfInput input;
    input.labels = makeLabels();
    input.strings.more = [](int count) { return QStringLiteral("+%1 more").arg(count); };
    input.title = QStringLiteral("Labels");
    double slowest = 0;
    for (const char *layout : {"avery-l7651", "brother-dk11209"}) {
        input.settings = LabelSettings().copyWith({.layoutId = QLatin1String(layout), .showContents = true});
        qsizetype bytes = 0;
        slowest = std::max(slowest, bench::medianMs(runs, [&] { bytes = writeLabelsPdf(input).size(); }));
        if (bytes == 0)
            qFatal("no document");
    }
    bench::report("labels_pdf_500_s", slowest / 1000, "s");
    return 0;
}
