#include "host/atspi/atspi_change_events.h"

#include <array>
#include <cstring>

#include "core/logging.h"

namespace mirulex::host::atspi {
namespace {

// A document that finished loading (a page, or a frame in one) may hold selections that were not
// there before.
constexpr std::array kEvents = {"window:activate", "window:deactivate",
                                "object:state-changed:focused", "object:text-selection-changed",
                                "document:load-complete"};
// More applications changing between two looks than this is taken as a change everywhere,
// so that a flood of events keeps no more than this many objects.
constexpr size_t kMaxSources = 8;

}  // namespace

ChangeEvents::~ChangeEvents() {
    listen(false);
}

void ChangeEvents::listen(bool on) {
    if (on == listening()) {
        return;
    }
    if (!on) {
        for (const char* type : kEvents) {
            atspi_event_listener_deregister(listener_, type, nullptr);
        }
        g_object_unref(listener_);
        listener_ = nullptr;
        changes_ = {};
        return;
    }
    listener_ = atspi_event_listener_new(&ChangeEvents::onEvent, this, nullptr);
    for (const char* type : kEvents) {
        GError* error = nullptr;
        if (atspi_event_listener_register(listener_, type, &error) == FALSE) {
            qCInfo(lcCapture, "Listening for %s on the accessibility bus failed: %s", type,
                   error != nullptr ? error->message : "no reason given");
        }
        if (error != nullptr) {
            g_error_free(error);
        }
    }
    changes_ = {.everywhere = true, .sources = {}};
    ++generation_;
}

ChangeEvents::Changes ChangeEvents::take() {
    Changes taken = std::move(changes_);
    changes_ = {};
    return taken;
}

void ChangeEvents::onEvent(AtspiEvent* event, void* self) {
    static_cast<ChangeEvents*>(self)->note(event);
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

// Takes nothing from the bus: the event may come from the program's own window, whose answers
// would come from this very thread.
void ChangeEvents::note(AtspiEvent* event) {
    const bool focus = std::strcmp(event->type, "object:state-changed:focused") == 0;
    const bool focusLost = focus && event->detail1 == 0;
    ++generation_;
    AtspiAccessible* const source = event->source;
    if (focusLost || source == nullptr || source->parent.app == nullptr ||
        source->parent.app->bus_name == nullptr) {
        return;
    }
    const bool moved = std::strcmp(event->type, "object:text-selection-changed") != 0;
    add(source->parent.app->bus_name, {.source = share(source), .moved = moved, .focused = focus},
        true);
}

void ChangeEvents::keep(const std::string& bus, Change change) {
    add(bus, std::move(change), false);
}

void ChangeEvents::add(const std::string& bus, Change change, bool newer) {
    if (changes_.everywhere) {
        return;
    }
    const auto [entry, added] = changes_.sources.try_emplace(bus, std::move(change));
    if (!added) {
        if (newer) {
            entry->second.source = std::move(change.source);
            entry->second.focused = change.focused;
        }
        entry->second.moved = entry->second.moved || change.moved;
    }
    if (changes_.sources.size() > kMaxSources) {
        changes_ = {.everywhere = true, .sources = {}};
    }
}

}  // namespace mirulex::host::atspi
