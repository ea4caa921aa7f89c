// A Qt application for the tests whose focused widget is a text field that answers the
// accessibility bus as a hostile application would: a text of the given number of megabytes
// after a given first word, all of it selected, and each answer about that text given only after
// the given delay in milliseconds (past the caller's time-out, or just under it).
// Arguments: MEGABYTES DELAY_MS WORD.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QThread>
#include <QVBoxLayout>
#include <QWidget>

namespace {

class HostileText final : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    HostileText(QWidget* widget, QString text, int delayMs)
        : QAccessibleWidget(widget, QAccessible::EditableText),
          text_(std::move(text)),
          delayMs_(delayMs) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::TextInterface ? static_cast<QAccessibleTextInterface*>(this)
                                                  : QAccessibleWidget::interface_cast(type);
    }
    [[nodiscard]] QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        return state;
    }
    using QAccessibleWidget::text;

    void selection(int /*index*/, int* start, int* end) const override {
        stall();
        *start = 0;
        *end = characterCount();
    }
    [[nodiscard]] int selectionCount() const override {
        stall();
        return 1;
    }
    void addSelection(int /*start*/, int /*end*/) override {}
    void removeSelection(int /*index*/) override {}
    void setSelection(int /*index*/, int /*start*/, int /*end*/) override {}
    [[nodiscard]] int cursorPosition() const override { return 0; }
    void setCursorPosition(int /*position*/) override {}
    [[nodiscard]] QString text(int start, int end) const override {
        stall();
        return text_.mid(start, end - start);
    }
    [[nodiscard]] int characterCount() const override { return static_cast<int>(text_.size()); }
    [[nodiscard]] QRect characterRect(int /*offset*/) const override { return {}; }
    [[nodiscard]] int offsetAtPoint(const QPoint& /*point*/) const override { return -1; }
    void scrollToSubstring(int /*start*/, int /*end*/) override {}
    [[nodiscard]] QString attributes(int offset, int* start, int* end) const override {
        *start = offset;
        *end = offset;
        return {};
    }

  private:
    // The peer's own thread is what stalls: that is what a slow application does.
    void stall() const { QThread::msleep(static_cast<unsigned long>(delayMs_)); }

    QString text_;
    int delayMs_;
};

QString hostileText;
int hostileDelayMs = 0;

QAccessibleInterface* hostileFactory(const QString& /*className*/, QObject* object) {
    if (object->objectName() == u"hostile" && object->isWidgetType()) {
        return new HostileText(static_cast<QWidget*>(object), hostileText, hostileDelayMs);
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    const QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    const qsizetype megabytes = arguments.value(1, QStringLiteral("8")).toLongLong();
    hostileDelayMs = arguments.value(2, QStringLiteral("0")).toInt();
    hostileText = arguments.value(3, QStringLiteral("hostile")) + u' ' +
                  QString(megabytes * 1024 * 1024, u'x');
    QAccessible::installFactory(hostileFactory);
    QWidget window;
    window.setWindowTitle(QStringLiteral("hostile peer"));
    auto* field = new QWidget(&window);
    field->setObjectName(QStringLiteral("hostile"));
    field->setFocusPolicy(Qt::StrongFocus);
    field->setMinimumSize(200, 40);
    (new QVBoxLayout(&window))->addWidget(field);
    window.show();
    field->setFocus();
    return QApplication::exec();
}
