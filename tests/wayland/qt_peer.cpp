// A Qt application for the tests: one edit box holding the first argument, all of it selected.
#include <QApplication>
#include <QLineEdit>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLineEdit editor(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
    editor.setWindowTitle(QStringLiteral("qt peer"));
    editor.show();
    editor.selectAll();
    return QApplication::exec();
}
