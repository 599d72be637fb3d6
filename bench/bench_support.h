#pragma once

#include <functional>
#include <vector>

#include <QElapsedTimer>
#include <QList>
#include <QStringList>
#include <QString>
#include <QTimer>

#include "data/archive/archive_records.h"

namespace kelvara {
class AppServices;
}

namespace kelvara::bench {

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
// the real size: made once in the build folder, reused by later runs. Its path.
QString cachedRealCatalog();

} // namespace kelvara::bench
