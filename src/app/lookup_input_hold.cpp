#include "app/lookup_input_hold.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMetaObject>

namespace mirulex {
namespace {

// Input that waits for the lookup's end. Pointer motion is not kept: the next one stands for it.
bool isHeldInput(QEvent::Type type) {
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
            return true;
        default:
            return false;
    }
}

bool isDroppedInput(QEvent::Type type) {
    return type == QEvent::MouseMove || type == QEvent::TabletMove ||
           type == QEvent::NonClientAreaMouseMove;
}

bool isEscape(const QEvent& event) {
    return (event.type() == QEvent::KeyPress || event.type() == QEvent::KeyRelease) &&
           static_cast<const QKeyEvent&>(event).key() == Qt::Key_Escape;
}

}  // namespace

// The filter stays installed: one installed while another filter handles an event would have
// Qt run the filters after it again for that event, and a key that starts a lookup would start
// it twice.
LookupInputHold::LookupInputHold(QWidget& window) : window_(window) {
    setInputHold(this);
    qApp->installEventFilter(this);
}

LookupInputHold::~LookupInputHold() {
    qApp->removeEventFilter(this);
    setInputHold(nullptr);
}

bool LookupInputHold::exec(QEventLoop& loop) {
    loops_.push_back(&loop);
    loop.exec();
    loops_.pop_back();
    if (loops_.empty()) {
        deliverHeld();
    }
    return !closing_;
}

// Input goes to the program's windows first; what is held there never reaches a widget.
bool LookupInputHold::eventFilter(QObject* watched, QEvent* event) {
    if (loops_.empty()) {
        return false;
    }
    const QEvent::Type type = event->type();
    // A shortcut would act inside the lookup: taken as overridden, its key arrives as a key.
    if (type == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (!watched->isWindowType()) {
        return false;
    }
    if (type == QEvent::Close && event->spontaneous()) {
        event->ignore();
        requestClose();
        return true;
    }
    if (isEscape(*event)) {
        if (type == QEvent::KeyPress) {
            requestClose();
        }
        return true;
    }
    if (isDroppedInput(type)) {
        return true;
    }
    if (isHeldInput(type)) {
        held_.emplace_back(watched, std::unique_ptr<QEvent>(event->clone()));
        return true;
    }
    return false;
}

void LookupInputHold::requestClose() {
    closing_ = true;
    for (QEventLoop* loop : loops_) {
        loop->quit();
    }
}

void LookupInputHold::deliverHeld() {
    auto held = std::exchange(held_, {});
    if (closing_) {
        // After the lookup has unwound: the close runs as for any Escape.
        QMetaObject::invokeMethod(&window_, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    for (auto& [receiver, event] : held) {
        if (receiver) {
            QCoreApplication::postEvent(receiver, event.release());
        }
    }
}

}  // namespace mirulex
