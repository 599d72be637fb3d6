// Builds the demo support folder that the screenshots show (demo_archive.h).
//
//   demo_archive_tool <folder>
//
// The real catalogue is built once from the reference data into the build folder and reused.
#include <cstdio>

#include <QApplication>

#include "demo_archive.h"

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    if (argc != 2)
        qFatal("usage: demo_archive_tool <folder>");
    kelvara::tools::buildDemoFolder(QString::fromLocal8Bit(argv[1]));
    std::printf("demo archive in %s\n", argv[1]);
    return 0;
}
