// The application's entry, exported for the program that hosts the library.
#include "ui/kelvara_app.h"

#include <QCoreApplication>

#if defined(KELVARA_APP_LIBRARY)
#define KELVARA_EXPORT __attribute__((visibility("default")))
#else
#define KELVARA_EXPORT
#endif

extern "C" KELVARA_EXPORT QWidget *kelvaraAppMain(int argc, char **argv)
{
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return new kelvara::ui::KelvaraApp();
}
