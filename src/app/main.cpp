#include <QApplication>

#include "app/app_icon.h"
#include "app/deferred_parts.h"
#include "app/frm_main.h"
#include "app/qt_translations.h"
#include "capture/launch_capture.h"
#include "core/app_identity.h"
#include "core/ini_path.h"
#include "core/logging.h"
#include "host/desktop_factory.h"
#include "host/qt/raster_drawing.h"
#include "host/single_instance.h"
#include "host/termination_signals.h"

// Main: locate the settings file, capture the text the user was working on, and show the window;
// the program runs while the window exists.
int main(int argc, char** argv) {
    mirulex::host::drawWithoutOpenGL();
    mirulex::host::chooseSessionPlatform();
    const QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mirulex"));
    mirulex::applyVerboseOption(QCoreApplication::arguments());
    mirulex::installQtTranslations();
    // Lets the desktop match the window to the installed desktop entry and its icon.
    QGuiApplication::setDesktopFileName(mirulex::kDesktopEntryId);
    // Taskbars read the icon from the window (_NET_WM_ICON); the dialogs take the same. The
    // theme's own icon, where it has one, replaces it once the window is up.
    QApplication::setWindowIcon(mirulex::builtInIcon());
    // A second instance ends at once, before it touches the clipboard of the first.
    const mirulex::SingleInstance instance;
    if (!instance.acquired()) {
        return 0;
    }
    // Before the capture: a terminal that receives a key after all must not end us half-way.
    mirulex::host::catchTerminationSignals();
    const QString strIniFile = mirulex::settingsFilePath(QCoreApplication::applicationDirPath());
    auto desktop = mirulex::host::makeDesktop();
    auto clipboard = mirulex::host::makeClipboard();
    mirulex::PendingLaunchCapture pending =
        mirulex::startLaunchCapture(*desktop, *clipboard, strIniFile);
    // Built while the application in front answers the capture's copy, shown once it is done.
    mirulex::frmMain window(strIniFile, {}, std::move(desktop));
    mirulex::LaunchCapture capture =
        mirulex::finishLaunchCapture(window.desktop(), *clipboard, std::move(pending));
    clipboard.reset();
    if (!capture.showWindow) {
        return 0;
    }
    window.takeLaunchCapture(std::move(capture));
    mirulex::host::onTerminationSignals(window, [&window] { window.close(); });
    QObject::connect(&window, &mirulex::frmMain::firstFrameShown, &mirulex::adoptThemeIcon);
    QObject::connect(&window, &mirulex::frmMain::firstFrameShown, &mirulex::preloadDeferredParts);
    window.show();
    return QApplication::exec();
}
