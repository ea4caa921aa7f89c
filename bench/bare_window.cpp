// The floor the start-up benchmark compares Mirulex against: a bare Qt Widgets window with the
// widgets of Mirulex's window (a tab strip with its captions over two plain-text panes, and a
// rich-text pane for dictionary entries), at its size, answering from a map in memory: F1 puts
// the Japanese of the English word in the output pane, F9 shows the word's dictionary entry.
#include <QApplication>
#include <QMap>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTabBar>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWidget>

#include "commands/mode_tabs.h"

namespace {

const QMap<QString, QString> kTranslations = {{QStringLiteral("cat"), QStringLiteral("猫")},
                                              {QStringLiteral("dog"), QStringLiteral("犬")}};

// The entries as the dictionary pane shows them: the headword box, then the first definition.
QString entry(const QString& headword, const QString& definition) {
    return QStringLiteral("<div width=\"100%\" style=\"background-color:#CCCCCC; padding:5\">") +
           headword + QStringLiteral("</div><br>") + definition;
}

const QMap<QString, QString> kEntries = {
    {QStringLiteral("猫"),
     entry(
         QStringLiteral("猫"),
         QStringLiteral("<b>1</b> 食肉目ネコ科の<a href=\"/dsearch?p=動物&amp;fr=yahoo\">動物</a>。"
                        "古くから人に飼われ、ねずみをよく捕る。"
                        "<a href=\"/dsearch?p=犬&amp;fr=yahoo\">犬</a>と並ぶ代表的なペット。"))},
    {QStringLiteral("犬"),
     entry(
         QStringLiteral("犬"),
         QStringLiteral("<b>1</b> 食肉目イヌ科の<a href=\"/dsearch?p=動物&amp;fr=yahoo\">動物</a>。"
                        "嗅覚・聴覚が鋭く、古くから番犬や猟犬として人に飼われる。"))},
};

}  // namespace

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
    auto* output = new QPlainTextEdit(&window);
    // Drawn as Mirulex's dictionary pane draws its entries: the same text size and style sheet.
    auto* dictionary = new QTextBrowser(&window);
    dictionary->setFrameShape(QFrame::NoFrame);
    QFont entryFont = dictionary->document()->defaultFont();
    entryFont.setPixelSize(16);
    dictionary->document()->setDefaultFont(entryFont);
    dictionary->document()->setDefaultStyleSheet(QStringLiteral(
        "body{margin: 2;}\r\na{text-decoration: none;}\r\na:hover{ cursor: default; }\n"));
    dictionary->hide();
    layout->addWidget(input);
    layout->addWidget(tabs);
    layout->addWidget(output);
    layout->addWidget(dictionary);
    const auto word = [input] { return input->toPlainText().section(u'\n', 0, 0).trimmed(); };
    QObject::connect(new QShortcut(Qt::Key_F1, &window), &QShortcut::activated, [=] {
        dictionary->hide();
        output->show();
        output->setPlainText(kTranslations.value(word()));
    });
    QObject::connect(new QShortcut(Qt::Key_F9, &window), &QShortcut::activated, [=] {
        output->hide();
        dictionary->show();
        dictionary->setHtml(kEntries.value(word()));
    });
    window.resize(487, 216);
    window.show();
    input->setFocus();
    return QApplication::exec();
}
