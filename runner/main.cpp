// The program: a small host that loads the application library from the "data"
// folder beside it and shows the library's root view in the main window.
#include <QApplication>
#include <QDir>
#include <QLibrary>
#include <QMainWindow>
#include <QMessageBox>

namespace {

using AppEntry = QWidget *(*)(int argc, char **argv);

QString appLibraryPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/app"));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelvara"));

    QLibrary library(appLibraryPath());
    auto entry = reinterpret_cast<AppEntry>(library.resolve("kelvaraAppMain"));
    if (!entry) {
        QMessageBox::critical(nullptr, QStringLiteral("Kelvara"),
                              QStringLiteral("The application library could not be loaded:\n%1")
                                  .arg(library.errorString()));
        return 1;
    }
    QWidget *root = entry(argc, argv);
    if (!root)
        return 1;

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Kelvara"));
    window.setCentralWidget(root);
    window.setGeometry(10, 10, 1280, 800);
    window.show();
    return application.exec();
}
