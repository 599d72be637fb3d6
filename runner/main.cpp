// The program `kelvara`: loads the application library from the folder "data" beside it, hands
// its entry the arguments after the program's name and shows the root view it returns in the
// main window until that window is closed.
//
// Qt is the engine here: it owns the window, the message loop, DPI scaling, focus and the
// system's font changes. What the application needs of the platform (camera, file dialogs,
// secure storage, printing, opening web addresses) are Qt modules and QtKeychain, linked by the
// library where it uses them, so nothing registers at run time. On Windows the program also
// takes a console, sets up COM and keeps the title bar in step with the light or dark app
// setting (runner/windows/).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLibrary>
#include <QLocale>
#include <QMessageBox>
#include <QThreadPool>

#include "entry_arguments.h"
#include "l10n/localizations_delegate.h"
#include "main_window.h"

#if defined(Q_OS_WIN)
#include "title_bar_events.h"
#include "windows/com_apartment.h"
#include "windows/console.h"
#include "windows/win32_calls.h"
#endif

namespace {

// How long after its window closed the program waits at most for work still under way on the
// thread pool: with the ending of the process itself, it is gone within 5 s of the close.
constexpr int exitGraceMs = 4500;

// The application's entry: the arguments after the program's name in UTF-8 (argv[argc] is null);
// the root view, or none after the library told the user why it could not start.
using AppEntry = QWidget *(*)(int argc, char **argv);

QString appLibraryPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/app"));
}

// The library could not be loaded, so it cannot say why: the program does, in the system's
// language.
void showLoadFailure(const QString &error)
{
    std::fprintf(stderr, "kelvara: %s\n", qUtf8Printable(error));
    const auto locale = kelvara::l10n::resolveLocale(std::nullopt, QLocale::system().uiLanguages());
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Kelvara"),
                    kelvara::l10n::lookupAppLocalizations(locale)->startFailed(error));
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

int main(int argc, char **argv)
{
#if defined(Q_OS_WIN)
    kelvara::windows::Win32Calls &win32 = kelvara::windows::systemWin32Calls();
    kelvara::windows::attachConsole(win32);
    // Before the application object, released after it.
    const kelvara::windows::ComApartment apartment(win32);
#endif
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelvara"));

#if defined(Q_OS_WIN)
    // Read by Qt from the wide command line, so nothing is lost to the code page.
    auto arguments = kelvara::runner::EntryArguments::fromUtf16(QCoreApplication::arguments());
#else
    // The application object has taken its own options out of argv.
    auto arguments = kelvara::runner::EntryArguments::fromArgv(argc, argv);
#endif

    QLibrary library(appLibraryPath());
    const auto entry = reinterpret_cast<AppEntry>(library.resolve("kelvaraAppMain"));
    if (!entry) {
        showLoadFailure(library.errorString());
        return 1;
    }
    QWidget *root = entry(arguments.argc(), arguments.argv());
    if (!root)
        return 1;

    int code = 0;
    QDeadlineTimer grace;
    {
        kelvara::runner::MainWindow window(root);
#if defined(Q_OS_WIN)
        const kelvara::runner::TitleBarEvents titleBar(win32, window);
#endif
        window.show();
        code = application.exec();
        // Counted from the close itself, not from the end of what followed it.
        grace = window.afterClose(exitGraceMs);
    }
    // The window and the services have gone. What still runs on the thread pool is a step of a sync
    // run at a slow folder: the run stopped with the window, and what it leaves is what a run killed
    // there leaves. The program gives the step the rest of a few seconds from the window's close,
    // then ends without it.
    if (!QThreadPool::globalInstance()->waitForDone(int(std::max<qint64>(grace.remainingTime(), 0)))) {
        std::fprintf(stderr, "kelvara: un passo della sincronizzazione era ancora in corso ed è stato interrotto\n");
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}
