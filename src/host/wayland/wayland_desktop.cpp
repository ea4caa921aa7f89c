#include "host/wayland/wayland_desktop.h"

#include <QCoreApplication>
#include <QCursor>

#include "core/logging.h"
#include "host/wayland/compositor_process.h"
#include "host/wayland/data_control.h"
#include "host/wayland/event_drain.h"

namespace mirulex::host {
namespace {

// The primary selection is read at start-up: an owner that is slow, or offers more than any
// pane shows, gets nothing from us but this much time.
constexpr auto kPrimaryPatience = std::chrono::milliseconds(300);
constexpr std::size_t kMaxPrimaryBytes = 1U << 20;

}  // namespace

WaylandDesktop::WaylandDesktop() {
    if (const std::optional<qint64> compositor = wayland::compositorProcess()) {
        atspi_.setDesktopProcess(*compositor);
    }
}

WaylandDesktop::~WaylandDesktop() = default;

QPoint WaylandDesktop::cursorPosition() const {
    return QCursor::pos();
}

void WaylandDesktop::processPendingEvents() {
    QCoreApplication::processEvents();
}

std::optional<QString> WaylandDesktop::activeSelection() {
    if (std::optional<QString> selected =
            atspi_.activeSelection(QCoreApplication::applicationPid());
        selected && !selected->isEmpty()) {
        return selected;
    }
    const wayland::Clock::time_point deadline = wayland::Clock::now() + kPrimaryPatience;
    if (!dataControl_) {
        dataControl_ = wayland::DataControl::connect(deadline);
        if (*dataControl_) {
            drain_ = wayland::drainInEventLoop(**dataControl_);
        } else {
            qCInfo(lcCapture,
                   "The compositor has no data-control protocol: the primary "
                   "selection cannot be read");
        }
    }
    wayland::DataControl* const control = dataControl_->get();
    if (control == nullptr || !control->hasPrimarySelection()) {
        return std::nullopt;
    }
    control->drain();
    const std::optional<std::string> text =
        control->text(wayland::Selection::primary, deadline, kMaxPrimaryBytes);
    if (!text) {
        return std::nullopt;
    }
    return QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size()));
}

std::optional<ActiveSelection> WaylandDesktop::changedActiveSelection() {
    return atspi_.changedActiveSelection(QCoreApplication::applicationPid());
}

void WaylandDesktop::switchOnAccessibility() {
    accessibility_.switchOn();
}

}  // namespace mirulex::host
