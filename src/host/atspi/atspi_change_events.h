#pragma once

#include <QtGlobal>
#include <map>
#include <string>

#include "host/atspi/atspi_objects.h"

namespace mirulex::host::atspi {

// Listens on the accessibility bus for the events that tell that a top-level became active or
// inactive, that an object took the focus, that a document finished loading or that a text
// selection changed, and keeps, per application, the object the last one came from and whether
// anything but a selection changed. The events
// arrive with the program's event loop. Applications send them only while someone listens, so
// listening is switched on only while needed.
class ChangeEvents {
  public:
    ChangeEvents() = default;
    ~ChangeEvents();
    Q_DISABLE_COPY_MOVE(ChangeEvents)

    // Starting counts as a change everywhere: the first take() says so.
    void listen(bool on);
    [[nodiscard]] bool listening() const { return listener_ != nullptr; }

    // What changed since the last take(); the calls in between cost nothing else.
    struct Change {
        // The object the application's last event named.
        Object source;
        // A top-level of the application became active or inactive, one of its objects took the
        // focus or a document of it loaded: where its selection is read may have moved. Without
        // it, only selections changed.
        bool moved = false;
        // The source is the object that took the focus last: where the application's selection
        // is read, without searching its active top-level for it.
        bool focused = false;
    };
    struct Changes {
        // Every application may have changed (listening just started, or too many changed).
        bool everywhere = false;
        // What changed in each application, by its bus name.
        std::map<std::string, Change> sources;
        [[nodiscard]] bool empty() const { return !everywhere && sources.empty(); }
    };
    [[nodiscard]] bool pending() const { return !changes_.empty(); }
    // Counts the events noted (and the starts of listening): what was read when it was the
    // same is unchanged, whoever took the changes in between.
    [[nodiscard]] unsigned long generation() const { return generation_; }
    [[nodiscard]] Changes take();
    // Keeps a change taken but not read yet for the next take(), merged with any newer one.
    void keep(const std::string& bus, Change change);

  private:
    static void onEvent(AtspiEvent* event, void* self);
    void note(AtspiEvent* event);
    // A newer change of an application names its source; either way a move is kept.
    void add(const std::string& bus, Change change, bool newer);

    AtspiEventListener* listener_ = nullptr;
    Changes changes_;
    unsigned long generation_ = 0;
};

}  // namespace mirulex::host::atspi
