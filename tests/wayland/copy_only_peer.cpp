// A Qt application for the tests whose text is selected but reachable only by a copy: it paints
// the first argument itself, all of it highlighted, exposes no text on the accessibility bus,
// never sets the primary selection, and puts the text on the clipboard at Ctrl+C. It says
// "focus-in" and "focus-out" on its standard error when it gets and loses the keyboard, and
// "copied" at each copy.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <QWidget>
#include <cstdio>

namespace {

class CopyOnly final : public QWidget {
  public:
    explicit CopyOnly(QString text) : text_(std::move(text)) {
        setFocusPolicy(Qt::StrongFocus);
        setWindowTitle(QStringLiteral("copy-only peer"));
        resize(320, 80);
    }

  protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        const QRect bounds = painter.boundingRect(rect(), Qt::AlignCenter, text_);
        painter.fillRect(bounds, palette().highlight());
        painter.setPen(palette().highlightedText().color());
        painter.drawText(rect(), Qt::AlignCenter, text_);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->matches(QKeySequence::Copy)) {
            QGuiApplication::clipboard()->setText(text_);
            say("copied");
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void focusInEvent(QFocusEvent* event) override {
        say("focus-in");
        QWidget::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override {
        say("focus-out");
        QWidget::focusOutEvent(event);
    }

  private:
    static void say(const char* what) {
        std::fprintf(stderr, "%s\n", what);
        std::fflush(stderr);
    }

    QString text_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    CopyOnly window(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
    window.show();
    return QApplication::exec();
}
