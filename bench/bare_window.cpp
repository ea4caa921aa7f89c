// The floor the start-up benchmark compares Mirulex against: a bare Qt Widgets window with the
// widgets of Mirulex's window (a tab strip with its captions over two plain-text panes), at its
// size, doing nothing else.
#include <QApplication>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QVBoxLayout>
#include <QWidget>

#include "commands/mode_tabs.h"

int main(int argc, char** argv) {
    const QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare window"));
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* input = new QPlainTextEdit(&window);
    auto* tabs = new QTabBar(&window);
    for (const QStringView caption : mirulex::commands::tabList(false)) {
        tabs->addTab(caption.toString());
    }
    layout->addWidget(input);
    layout->addWidget(tabs);
    layout->addWidget(new QPlainTextEdit(&window));
    window.resize(487, 216);
    window.show();
    input->setFocus();
    return QApplication::exec();
}
