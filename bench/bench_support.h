#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QElapsedTimer>
#include <QList>
#include <QStringList>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include "data/archive/archive_records.h"
#include "l10n/localization_scope.h"
#include "ui/shared/image_loader.h"

namespace kelvara {
class AppServices;
}

namespace kelvara::bench {

// Quick mode, as CTest runs every benchmark (the environment variable KELVARA_BENCH_QUICK=1): a
// small archive and one round, to show that the benchmark runs to its end and prints every
// figure. Its figures then mean nothing.
bool quick();
// `full`, or `small` in quick mode: sizes and rounds.
int sized(int full, int small);

double median(std::vector<double> values);
double percentile(std::vector<double> values, double p);
// Prints one figure as "name: value unit".
void report(const char *name, double value, const char *unit);

// The program's light theme of its first palette on every widget, with its fonts, as the shell
// applies it: for benchmarks that draw pages.
void applyTheme();

// Spins the event loop until `done` holds; gives up the whole run after two minutes, naming
// `what` it waited for.
void waitUntil(const std::function<bool()> &done, const char *what);

// The time since `timer` started, in milliseconds.
double msSince(const QElapsedTimer &timer);

// The time from the start of `work` to `window` painted after it, in milliseconds.
template<class Work>
double paintedMs(QWidget &window, Work &&work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    window.repaint();
    return msSince(timer);
}

// Counts the paints of a widget, for timings that end at a frame the program paints by itself.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *widget);
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// The median time of `runs` runs of the work, in milliseconds.
template<class Work>
double medianMs(int runs, Work &&work)
{
    std::vector<double> times;
    QElapsedTimer timer;
    for (int i = 0; i < runs; ++i) {
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return median(times);
}

// The longest gap between two ticks of a 1 ms timer on the UI thread while it runs: how long
// the thread was kept from its event loop (the timer's own millisecond included). On a busy
// machine that includes time the thread waited for a core, so the thread's own processor
// time within each gap is kept too: the longest stretch of work it did at one go.
class UiBlockMonitor
{
public:
    UiBlockMonitor();

    void start();
    void stop();
    double longestMs() const { return m_longest; }
    double longestBusyMs() const { return m_longestBusy; }

private:
    void tick();

    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_cpuAtTick = 0;
    double m_longest = 0;
    double m_longestBusy = 0;
};

// A large storage: 40 cabinets of 25 drawers, every fourth drawer split 2 x 2 into
// compartments, and 250 boxes of one bag each on shelves. Parents come before children.
struct Storage
{
    QList<archive::Location> places;
    // The 2,000 places that hold lots: undivided drawers, compartments and bags.
    QList<QString> containers;
};
Storage makeStorage();

// Writes an inventory parts file of `lines` lines like the real one: grouped by inventory,
// inventory ids from the real inventories, part and colour pairs from the real elements.
void generateInventoryParts(const QString &path, qint64 lines);
// The lines of the real inventory parts file.
constexpr qint64 realInventoryPartLines = 1550000;

// The (part, colour) pairs of the catalogue's elements, in the order of their element ids.
QList<std::pair<QString, int>> catalogElements(AppServices &services);

// `lotCount` lots of real parts in real colours (one in twenty a part the catalogue lacks) in
// the 2,000 containers of makeStorage() (one lot in forty in no place), written straight into
// the archive file, so no undo history. Their pieces.
qint64 seedArchive(AppServices &services, int lotCount);

// `lotCount` lots of `parts` (parts of a known size, so that places show their fill) in one of 40
// colours, 1 to 20 pieces each, spread at random over the 2,000 containers of makeStorage(), whose
// places are named "Place " and their id; written straight into the archive file, without the
// catalogue and without undo history.
void seedStorageLots(AppServices &services, int lotCount, const QStringList &parts, quint32 seed);

// The whole catalogue built from the reference dump with a generated inventory parts file of
// the real size (in quick mode of quickInventoryPartLines): made once in the build folder,
// reused by later runs, also by runs at the same time. Its path.
QString cachedRealCatalog();
constexpr qint64 quickInventoryPartLines = 20000;

// Ends the run, naming what is missing, when the reference data lacks one of `relatives`.
void requireSharedData(const QStringList &relatives);

// A fresh home holding the real catalogue (cachedRealCatalog()), the program's services over it and
// `lotCount` lots seeded into its archive (seedArchive()).
class SeededHome
{
public:
    explicit SeededHome(int lotCount);
    ~SeededHome();

    AppServices &services() const { return *m_services; }
    // The pieces of the seeded lots.
    qint64 pieces() const { return m_pieces; }
    // The home folder, and `name` in it.
    QString path() const { return m_home.path(); }
    QString filePath(const QString &name) const { return m_home.filePath(name); }

private:
    QTemporaryDir m_home;
    std::unique_ptr<AppServices> m_services;
    qint64 m_pieces = 0;
};

// What a benchmark of pages that show part pictures runs under: the program's theme, and the
// pictures asked, through a loader of its own that keeps nothing on the disk, of a local address
// that answers at once that nothing is there (never the internet).
class PictureFreePages
{
public:
    PictureFreePages();
    ~PictureFreePages();

private:
    ui::ImageLoader m_images{{}};
};

// The English 1280 x 800 window pages are timed in; show() shows it and lets it settle.
struct BenchWindow
{
    BenchWindow();
    void show();

    l10n::LocalizationScope scope;
    QWidget window;
};

} // namespace kelvara::bench
