// A Qt application for the tests: one edit box holding the first argument, all of it selected;
// maximised when the second argument is "maximized".
#include <QApplication>
#include <QByteArray>
#include <QLineEdit>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLineEdit editor(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
    editor.setWindowTitle(QStringLiteral("qt peer"));
    if (argc > 2 && QByteArray(argv[2]) == "maximized") {
        editor.showMaximized();
    } else {
        editor.show();
    }
    editor.selectAll();
    return QApplication::exec();
}
