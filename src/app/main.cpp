#include "app/frm_main.h"
#include "app/ini_path.h"
#include "host/process_setup.h"

#include <QApplication>

// Main: locate the settings file and show the window; the program runs while the window exists.
int main(int argc, char** argv) {
    mirulex::host::prepareProcess();
    const QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mirulex"));
    const QString strIniFile = mirulex::settingsFilePath(QCoreApplication::applicationDirPath());
    mirulex::frmMain window(strIniFile);
    window.show();
    return QApplication::exec();
}
