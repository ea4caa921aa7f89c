// libatspi first: glib's headers use names that Qt's keywords (signals, slots) turn into macros.
#include "host/atspi/atspi_probe.h"

#include <atspi/atspi.h>

#include <QElapsedTimer>
#include <QRect>
#include <algorithm>
#include <chrono>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/logging.h"
#include "host/atspi/atspi_change_events.h"
#include "host/atspi/atspi_objects.h"
#include "host/atspi/atspi_query.h"
#include "host/atspi/atspi_selection.h"

namespace mirulex::host {
namespace {

using std::chrono::milliseconds;

// An application that let a call time out is not asked again for this long.
constexpr qint64 kHungPauseMs = 5000;
// An application that answered in time but used up a query's budget is read again after this
// long at the earliest.
constexpr qint64 kSlowRestMs = 1000;
// A window's document, or the knowledge that it has none, is looked up again after this long,
// so that a page loaded later or an added frame is found.
constexpr qint64 kDocumentLifeMs = 5000;
constexpr qint64 kNoDocumentLifeMs = 2000;
// A process that has no application on the bus is looked for again after this long.
constexpr qint64 kAbsentLifeMs = 2000;
// A document's selection read while changes are followed is taken as it stands, while no event
// came, for this long.
constexpr qint64 kUnchangedSelectionLifeMs = 500;
// The search of every application for the active window's selection.
constexpr qint64 kActiveSearchBudgetMs = 800;
// Bounds on a walk through another application's tree.
constexpr int kMaxChildren = 256;
constexpr int kMaxWalkedObjects = 2000;

using atspi::kCallTimeoutMs;
using atspi::kEmbeddedObject;
using atspi::kMaxDepth;
using atspi::kMaxTextChars;
using atspi::Object;
using atspi::Query;
using atspi::Ref;
using atspi::share;

QString takeString(gchar* text) {
    QString result = QString::fromUtf8(text);
    g_free(text);
    return result;
}

Object childAt(Query& query, AtspiAccessible* parent, int index) {
    if (!query.ok()) {
        return nullptr;
    }
    AtspiAccessible* child = atspi_accessible_get_child_at_index(parent, index, query.slot());
    Object owned(child);
    return query.check() ? std::move(owned) : nullptr;
}

int childCount(Query& query, AtspiAccessible* object) {
    if (!query.ok()) {
        return 0;
    }
    const int count = atspi_accessible_get_child_count(object, query.slot());
    return query.check() ? std::min(count, kMaxChildren) : 0;
}

// Names are capped like texts: an application may give a name of megabytes.
QString nameOf(Query& query, AtspiAccessible* object) {
    if (!query.ok()) {
        return {};
    }
    QString name = takeString(atspi_accessible_get_name(object, query.slot()));
    name.truncate(kMaxTextChars);
    return query.check() ? name : QString();
}

bool isShowing(const Query& query, AtspiAccessible* object) {
    if (!query.ok()) {
        return false;
    }
    const Ref<AtspiStateSet> states(atspi_accessible_get_state_set(object));
    return states != nullptr && atspi_state_set_contains(states.get(), ATSPI_STATE_SHOWING) != 0;
}

std::optional<QRect> extentsOf(Query& query, AtspiAccessible* object) {
    if (!query.ok()) {
        return std::nullopt;
    }
    const Ref<AtspiComponent> component(atspi_accessible_get_component_iface(object));
    if (!component) {
        return std::nullopt;
    }
    AtspiRect* const rect =
        atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_SCREEN, query.slot());
    std::optional<QRect> result;
    if (query.check() && rect != nullptr) {
        result = QRect(rect->x, rect->y, rect->width, rect->height);
    }
    g_free(rect);
    return result;
}

bool containsPoint(Query& query, AtspiAccessible* object, QPoint point) {
    const std::optional<QRect> extents = extentsOf(query, object);
    return extents && extents->contains(point);
}

// Extents some toolkits give a container that lays out its children (a notebook page).
bool isInvalid(const QRect& extents) {
    return extents.width() <= 0 || extents.height() <= 0;
}

// The child at the point as the object itself reports it; else the first showing child whose
// extents hold it. A child with invalid extents is looked through: its own child at the point
// is the answer.
Object childAtPoint(Query& query, AtspiAccessible* object, QPoint point, int depth = 0) {
    if (!query.ok() || depth > kMaxDepth) {
        return nullptr;
    }
    if (const Ref<AtspiComponent> component{atspi_accessible_get_component_iface(object)}) {
        Object child(atspi_component_get_accessible_at_point(
            component.get(), point.x(), point.y(), ATSPI_COORD_TYPE_SCREEN, query.slot()));
        if (!query.check()) {
            return nullptr;
        }
        if (child && child.get() != object) {
            return child;
        }
    }
    const int count = childCount(query, object);
    for (int index = 0; index < count && query.ok(); ++index) {
        Object child = childAt(query, object, index);
        if (!child || !isShowing(query, child.get())) {
            continue;
        }
        const std::optional<QRect> extents = extentsOf(query, child.get());
        if (extents && extents->contains(point)) {
            return child;
        }
        if (extents && isInvalid(*extents)) {
            if (Object inner = childAtPoint(query, child.get(), point, depth + 1)) {
                return inner;
            }
        }
    }
    return nullptr;
}

QString textOf(Query& query, AtspiAccessible* object, int start, int end) {
    if (!query.ok()) {
        return {};
    }
    const Ref<AtspiText> text(atspi_accessible_get_text_iface(object));
    if (!text) {
        return {};
    }
    QString result = takeString(atspi_text_get_text(text.get(), start, end, query.slot()));
    return query.check() ? result : QString();
}

// The whole text an object holds, without the marks of the objects embedded in it.
std::optional<QString> contentsOf(Query& query, AtspiAccessible* object) {
    if (!query.ok()) {
        return std::nullopt;
    }
    const Ref<AtspiText> text(atspi_accessible_get_text_iface(object));
    if (!text) {
        return std::nullopt;
    }
    const int count = atspi_text_get_character_count(text.get(), query.slot());
    if (!query.check()) {
        return std::nullopt;
    }
    QString contents = textOf(query, object, 0, std::min(count, kMaxTextChars));
    contents.remove(kEmbeddedObject);
    return contents;
}

// The objects of the role below the object, in document order; all of them when count is 0.
std::vector<Object> objectsBelow(Query& query, AtspiAccessible* object, AtspiRole role,
                                 int count = 0) {
    std::vector<Object> found;
    const Ref<AtspiCollection> collection(atspi_accessible_get_collection_iface(object));
    if (!collection || !query.ok()) {
        return found;
    }
    GArray* const roles = g_array_new(FALSE, FALSE, sizeof(AtspiRole));
    g_array_append_val(roles, role);
    const Ref<AtspiStateSet> anyState(atspi_state_set_new(nullptr));
    const Ref<AtspiMatchRule> rule(atspi_match_rule_new(
        anyState.get(), ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_ALL, roles,
        ATSPI_Collection_MATCH_ANY, nullptr, ATSPI_Collection_MATCH_ALL, FALSE));
    g_array_unref(roles);
    GArray* const matches = atspi_collection_get_matches(collection.get(), rule.get(),
                                                         ATSPI_Collection_SORT_ORDER_CANONICAL,
                                                         count, TRUE, query.slot());
    if (matches != nullptr) {
        for (guint index = 0; index < matches->len; ++index) {
            found.emplace_back(g_array_index(matches, AtspiAccessible*, index));
        }
        g_array_unref(matches);
    }
    if (!query.check()) {
        found.clear();
    }
    return found;
}

bool hasState(AtspiAccessible* object, AtspiStateType state);

// The focused object at or below the object, walked child by child, for toolkits without the
// collection interface (Qt).
Object focusedByWalk(Query& query, Object object, int depth, int& budget) {
    if (!object || depth > kMaxDepth || --budget < 0 || !query.ok()) {
        return nullptr;
    }
    if (hasState(object.get(), ATSPI_STATE_FOCUSED)) {
        return object;
    }
    const int count = childCount(query, object.get());
    for (int index = 0; index < count && query.ok(); ++index) {
        if (Object found =
                focusedByWalk(query, childAt(query, object.get(), index), depth + 1, budget)) {
            return found;
        }
    }
    return nullptr;
}

// The focused object below the object (a text field, a document), if any.
Object focusedBelow(Query& query, AtspiAccessible* object) {
    const Ref<AtspiCollection> collection(atspi_accessible_get_collection_iface(object));
    if (!query.ok()) {
        return nullptr;
    }
    if (!collection) {
        int budget = kMaxWalkedObjects;
        return focusedByWalk(query, share(object), 0, budget);
    }
    GArray* const states = g_array_new(FALSE, FALSE, sizeof(AtspiStateType));
    const AtspiStateType focused = ATSPI_STATE_FOCUSED;
    g_array_append_val(states, focused);
    const Ref<AtspiStateSet> focusedState(atspi_state_set_new(states));
    g_array_unref(states);
    const Ref<AtspiMatchRule> rule(atspi_match_rule_new(
        focusedState.get(), ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_ALL,
        nullptr, ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_ALL, FALSE));
    GArray* const matches = atspi_collection_get_matches(
        collection.get(), rule.get(), ATSPI_Collection_SORT_ORDER_CANONICAL, 1, TRUE, query.slot());
    Object found;
    if (matches != nullptr) {
        for (guint index = 0; index < matches->len; ++index) {
            Object match(g_array_index(matches, AtspiAccessible*, index));
            if (!found) {
                found = std::move(match);
            }
        }
        g_array_unref(matches);
    }
    return query.check() ? std::move(found) : nullptr;
}

bool hasState(AtspiAccessible* object, AtspiStateType state) {
    const Ref<AtspiStateSet> states(atspi_accessible_get_state_set(object));
    return states != nullptr && atspi_state_set_contains(states.get(), state) != 0;
}

// Where the focused object's selection is read: a text field itself, or the web document it is
// in with the showing frames inside that; neither when it is in no document and no field.
struct SelectionHome {
    Object field;
    Object document;
    std::vector<Object> frames;
};

SelectionHome homeOf(Query& query, AtspiAccessible* focused) {
    SelectionHome home;
    if (hasState(focused, ATSPI_STATE_EDITABLE)) {
        home.field = share(focused);
        return home;
    }
    Object current = share(focused);
    for (int depth = 0; current && depth < kMaxDepth && query.ok(); ++depth) {
        const AtspiRole role = atspi_accessible_get_role(current.get(), query.slot());
        if (!query.check() || role == ATSPI_ROLE_FRAME || role == ATSPI_ROLE_APPLICATION) {
            break;
        }
        if (role == ATSPI_ROLE_DOCUMENT_WEB) {
            for (Object& frame : objectsBelow(query, current.get(), ATSPI_ROLE_DOCUMENT_WEB)) {
                if (isShowing(query, frame.get())) {
                    home.frames.push_back(std::move(frame));
                }
            }
            home.document = std::move(current);
            break;
        }
        current = Object(atspi_accessible_get_parent(current.get(), query.slot()));
        if (!query.check()) {
            break;
        }
    }
    return home;
}

QString selectedText(Query& query, AtspiAccessible* object, atspi::SelectionMemory& memory,
                     AtspiAccessible* hint = nullptr) {
    return atspi::selectedTexts(query, {object}, memory, hint).front();
}

// The selections of a document and of the frames in it, read together.
DocumentSelection documentSelectionOf(Query& query, const Object& top,
                                      const std::vector<Object>& frames,
                                      atspi::SelectionMemory& memory,
                                      AtspiAccessible* hint = nullptr) {
    std::vector<AtspiAccessible*> objects{top.get()};
    for (const Object& frame : frames) {
        objects.push_back(frame.get());
    }
    std::vector<QString> texts = atspi::selectedTexts(query, objects, memory, hint);
    DocumentSelection selection{.top = std::move(texts.front()), .frames = {}};
    std::move(texts.begin() + 1, texts.end(), std::back_inserter(selection.frames));
    return selection;
}

// What the home holds selected, read beside the hint (the object the change came from). A read
// cut short gives nothing rather than part of it.
std::optional<ActiveSelection> readHome(Query& query, const SelectionHome& home,
                                        atspi::SelectionMemory& memory,
                                        AtspiAccessible* hint = nullptr) {
    std::optional<ActiveSelection> found;
    if (home.field) {
        found = ActiveSelection{.document = std::nullopt,
                                .field = selectedText(query, home.field.get(), memory, hint)};
    } else if (home.document) {
        found = ActiveSelection{
            .document = documentSelectionOf(query, home.document, home.frames, memory, hint),
            .field = {}};
    }
    return query.ok() ? found : std::nullopt;
}

// The application's active top-level, if it has one, and the home of its focused object's
// selection.
struct FrameRead {
    bool active = false;
    SelectionHome home;
};

FrameRead readActiveFrame(Query& query, AtspiAccessible* application) {
    const int frames = childCount(query, application);
    for (int index = 0; index < frames && query.ok(); ++index) {
        const Object frame = childAt(query, application, index);
        if (!frame || !hasState(frame.get(), ATSPI_STATE_ACTIVE)) {
            continue;
        }
        const Object focused = focusedBelow(query, frame.get());
        return {.active = true, .home = focused ? homeOf(query, focused.get()) : SelectionHome{}};
    }
    return {};
}

}  // namespace

struct AtspiProbe::State {
    std::map<qint64, Object> applications;
    // When each process was last looked for on the bus and not found (a toolkit without
    // accessible widgets, such as a terminal's): asking again costs a question per application.
    std::map<qint64, QElapsedTimer> absent;
    // The applications left alone for a while: since when, and for how long (one that let a
    // call time out, or one that used up a query's budget answering in time).
    struct Pause {
        QElapsedTimer since;
        qint64 lengthMs = 0;
    };
    std::map<qint64, Pause> paused;
    // The changes the active selection is read after, and the process behind each bus name
    // that sent one (asked of the bus itself, never of the application).
    atspi::ChangeEvents changes;
    atspi::SelectionMemory memory;
    qint64 desktopPid = 0;
    std::map<std::string, qint64> busPids;
    // The application whose active top-level's selection was read last, and where: while only
    // selections change there, that place is read again without being looked for.
    struct Followed {
        qint64 pid = 0;
        SelectionHome home;
        QElapsedTimer age;
    };
    std::optional<Followed> followed;

    // The web documents of one window: the top one and the frames in it; none when the window
    // shows no document.
    struct Documents {
        WindowId window = 0;
        QString title;
        QElapsedTimer age;
        Object top;
        std::vector<Object> frames;
    };
    Documents documents;
    // While changes are followed: the last selection read of the documents, and the count of
    // events then.
    struct DocumentRead {
        DocumentSelection selection;
        unsigned long generation = 0;
        QElapsedTimer age;
    };
    std::optional<DocumentRead> documentRead;

    bool join() { return busReachable(); }

    // Once for the process: libatspi keeps the outcome of its first start. Without a bus (the
    // session's has gone), its next call would end the process, so there is no probing then.
    static bool busReachable() {
        static const bool reachable = [] {
            const bool started = atspi_init() == 0;
            atspi_set_timeout(kCallTimeoutMs, kCallTimeoutMs);
            if (!started) {
                qCWarning(lcCapture,
                          "The accessibility bus cannot be reached: text under the pointer and "
                          "selections in web pages are not read in this run");
            }
            return started;
        }();
        return reachable;
    }

    bool isPaused(qint64 pid) {
        const auto found = paused.find(pid);
        if (found == paused.end()) {
            return false;
        }
        if (found->second.since.hasExpired(found->second.lengthMs)) {
            paused.erase(found);
            return false;
        }
        return true;
    }

    void pause(qint64 pid, qint64 lengthMs) {
        Pause& entry = paused[pid];
        entry.since.start();
        entry.lengthMs = lengthMs;
    }

    // What a failed query says about its application: gone objects are looked up afresh, and
    // one that did not answer in time is paused.
    void settle(const Query& query, qint64 pid) {
        if (query.failed()) {
            applications.erase(pid);
            documents = {};
        }
        if (query.timedOut()) {
            qCInfo(lcCapture,
                   "Process %lld did not answer on the accessibility bus within %d ms; "
                   "it is not asked again for %lld ms",
                   static_cast<long long>(pid), kCallTimeoutMs,
                   static_cast<long long>(kHungPauseMs));
            pause(pid, kHungPauseMs);
        }
    }

    // settle() for a read of the watcher. Answers that each came in time but together used up
    // the budget (a slow application, or a loaded machine) would cost as much on every change:
    // the application's next change is read only after a rest, so that most of the program's
    // time stays its own.
    void settleWatch(const Query& query, qint64 pid) {
        settle(query, pid);
        if (!query.ok() && !query.failed()) {
            pause(pid, kSlowRestMs);
        }
    }

    qint64 pidOfBus(const std::string& bus, AtspiAccessible* source) {
        constexpr size_t kMaxKnownBuses = 256;
        if (const auto found = busPids.find(bus); found != busPids.end()) {
            return found->second;
        }
        Query query;
        const auto pid = static_cast<qint64>(atspi_accessible_get_process_id(source, query.slot()));
        if (!query.check()) {
            return 0;
        }
        if (busPids.size() >= kMaxKnownBuses) {
            busPids.clear();
        }
        return busPids[bus] = pid;
    }

    // Every application on the bus but the program's own and those paused.
    std::vector<std::pair<qint64, Object>> otherApplications(qint64 ownPid) {
        std::vector<std::pair<qint64, Object>> found;
        Query query;
        const Object desktop(atspi_get_desktop(0));
        const int count = childCount(query, desktop.get());
        for (int index = 0; index < count && query.ok(); ++index) {
            Object application = childAt(query, desktop.get(), index);
            if (!application) {
                continue;
            }
            const auto pid = static_cast<qint64>(
                atspi_accessible_get_process_id(application.get(), query.slot()));
            if (query.check() && pid != ownPid && pid != desktopPid && !isPaused(pid)) {
                found.emplace_back(pid, std::move(application));
            }
        }
        return found;
    }

    AtspiAccessible* application(Query& query, qint64 pid) {
        if (const auto found = applications.find(pid); found != applications.end()) {
            return found->second.get();
        }
        if (const auto missing = absent.find(pid);
            missing != absent.end() && !missing->second.hasExpired(kAbsentLifeMs)) {
            return nullptr;
        }
        const Object desktop(atspi_get_desktop(0));
        const int count = childCount(query, desktop.get());
        for (int index = 0; index < count && query.ok(); ++index) {
            Object candidate = childAt(query, desktop.get(), index);
            if (!candidate) {
                continue;
            }
            const guint candidatePid =
                atspi_accessible_get_process_id(candidate.get(), query.slot());
            if (query.check() && candidatePid == pid) {
                return applications.insert_or_assign(pid, std::move(candidate)).first->second.get();
            }
        }
        if (query.ok()) {
            absent[pid].start();
        }
        return nullptr;
    }

    // The application's top-level that holds the point (any of them without one), preferring
    // the one named like the window.
    Object topLevel(Query& query, const Target& target, std::optional<QPoint> point) {
        AtspiAccessible* const app = application(query, target.pid);
        if (app == nullptr) {
            return nullptr;
        }
        Object fallback;
        const int count = childCount(query, app);
        for (int index = 0; index < count && query.ok(); ++index) {
            Object candidate = childAt(query, app, index);
            if (!candidate || (point && !containsPoint(query, candidate.get(), *point))) {
                continue;
            }
            if (nameOf(query, candidate.get()) == target.title) {
                return candidate;
            }
            if (!fallback) {
                fallback = std::move(candidate);
            }
        }
        return fallback;
    }

    void findDocuments(Query& query, const Target& target, QPoint point) {
        documents = {};
        documents.window = target.window;
        documents.title = target.title;
        documents.age.start();
        const Object top = topLevel(query, target, point);
        if (!top) {
            return;
        }
        for (Object& document : objectsBelow(query, top.get(), ATSPI_ROLE_DOCUMENT_WEB)) {
            if (isShowing(query, document.get())) {
                documents.top = std::move(document);
                break;
            }
        }
        if (documents.top) {
            for (Object& frame :
                 objectsBelow(query, documents.top.get(), ATSPI_ROLE_DOCUMENT_WEB)) {
                if (isShowing(query, frame.get())) {
                    documents.frames.push_back(std::move(frame));
                }
            }
        }
        // A search cut short by the budget (a browser's first walk of a large tree) found
        // nothing to remember: the next tick searches again, instead of taking "no document"
        // for the cache's whole life.
        if (!query.ok() && !documents.top) {
            documents = {};
        }
    }

    [[nodiscard]] bool documentsKnown(const Target& target) const {
        const qint64 life = documents.top ? kDocumentLifeMs : kNoDocumentLifeMs;
        return documents.window == target.window && documents.title == target.title &&
               documents.age.isValid() && !documents.age.hasExpired(life);
    }
};

AtspiProbe::AtspiProbe() : state_(std::make_unique<State>()) {}

AtspiProbe::~AtspiProbe() = default;

std::optional<AccessibleObject> AtspiProbe::objectAt(const Target& target, QPoint point) {
    if (state_->isPaused(target.pid) || !state_->join()) {
        return std::nullopt;
    }
    Query query;
    Object current = state_->topLevel(query, target, point);
    for (int depth = 0; current && depth < kMaxDepth && query.ok(); ++depth) {
        Object child = childAtPoint(query, current.get(), point);
        if (!child) {
            break;
        }
        current = std::move(child);
    }
    std::optional<AccessibleObject> found;
    if (current && query.ok()) {
        found = AccessibleObject{.name = nameOf(query, current.get()),
                                 .text = contentsOf(query, current.get())};
    }
    state_->settle(query, target.pid);
    return query.failed() ? std::nullopt : found;
}

std::optional<DocumentSelection> AtspiProbe::documentSelection(const Target& target, QPoint point) {
    if (state_->isPaused(target.pid) || !state_->join()) {
        return std::nullopt;
    }
    // While changes are followed, a selection that no event can have changed is not read again
    // for a while. An application that tells of no change (Chromium, when a page drops its
    // selection) is read again after that while.
    auto& last = state_->documentRead;
    const bool known = state_->documentsKnown(target);
    if (known && last && state_->changes.listening() &&
        last->generation == state_->changes.generation() &&
        !last->age.hasExpired(kUnchangedSelectionLifeMs)) {
        return last->selection;
    }
    last.reset();
    const unsigned long generation = state_->changes.generation();
    Query query;
    if (!known) {
        state_->findDocuments(query, target, point);
    }
    std::optional<DocumentSelection> selection;
    if (const Object& top = state_->documents.top; top && query.ok()) {
        selection = documentSelectionOf(query, top, state_->documents.frames, state_->memory);
    }
    state_->settle(query, target.pid);
    if (selection && query.ok()) {
        last = State::DocumentRead{.selection = *selection, .generation = generation, .age = {}};
        last->age.start();
    }
    return query.failed() ? std::nullopt : selection;
}

std::optional<QString> AtspiProbe::activeSelection(qint64 ownPid) {
    if (!state_->join()) {
        return std::nullopt;
    }
    QElapsedTimer clock;
    clock.start();
    const std::vector<std::pair<qint64, Object>> applications = state_->otherApplications(ownPid);
    // The active frame's selection; without one (our own window is active), that of a frame
    // whose focused object holds a selection.
    std::optional<QString> other;
    for (const auto& [pid, application] : applications) {
        if (clock.hasExpired(kActiveSearchBudgetMs)) {
            break;
        }
        Query query;
        const int frames = childCount(query, application.get());
        for (int index = 0; index < frames && query.ok(); ++index) {
            const Object frame = childAt(query, application.get(), index);
            if (!frame || !hasState(frame.get(), ATSPI_STATE_SHOWING)) {
                continue;
            }
            const bool active = hasState(frame.get(), ATSPI_STATE_ACTIVE);
            if (!active && other) {
                continue;
            }
            const Object focused = focusedBelow(query, frame.get());
            const QString selected =
                focused ? selectedText(query, focused.get(), state_->memory) : QString();
            if (active) {
                state_->settle(query, pid);
                return selected.isEmpty() ? std::nullopt : std::optional<QString>(selected);
            }
            if (!selected.isEmpty()) {
                other = selected;
            }
        }
        state_->settle(query, pid);
    }
    return other;
}

void AtspiProbe::setDesktopProcess(qint64 pid) {
    state_->desktopPid = pid;
}

void AtspiProbe::followActiveSelection(bool on) {
    if (!on || state_->join()) {
        state_->changes.listen(on);
    }
}

std::optional<ActiveSelection> AtspiProbe::changedActiveSelection(qint64 ownPid) {
    if (!state_->changes.pending()) {
        return std::nullopt;
    }
    atspi::ChangeEvents::Changes changes = state_->changes.take();
    // Changes in the program's own windows and the compositor's are none of the watcher's; a
    // paused application's are read once it may be asked again, unless it changes again before.
    struct Source {
        qint64 pid = 0;
        Object object;
        bool focused = false;
    };
    std::vector<Source> sources;
    bool moved = changes.everywhere;
    for (auto& [bus, change] : changes.sources) {
        const qint64 pid = state_->pidOfBus(bus, change.source.get());
        if (pid <= 0 || pid == ownPid || pid == state_->desktopPid) {
            continue;
        }
        if (state_->isPaused(pid)) {
            state_->changes.keep(bus, std::move(change));
            continue;
        }
        moved = moved || change.moved;
        sources.push_back(
            {.pid = pid, .object = std::move(change.source), .focused = change.focused});
    }
    if (!changes.everywhere && sources.empty()) {
        return std::nullopt;
    }
    // Only the selection changed where the last one was read: read it there again.
    if (auto& followed = state_->followed; followed && !moved && sources.size() == 1 &&
                                           sources.front().pid == followed->pid &&
                                           !followed->age.hasExpired(kDocumentLifeMs)) {
        Query query;
        std::optional<ActiveSelection> read =
            readHome(query, followed->home, state_->memory, sources.front().object.get());
        const qint64 pid = followed->pid;
        if (!query.ok()) {
            followed.reset();
        }
        state_->settleWatch(query, pid);
        return read;
    }
    state_->followed.reset();
    QElapsedTimer clock;
    clock.start();
    // Each application to read, with the object that took its focus when an event named it:
    // its active top-level is not searched then.
    struct Candidate {
        qint64 pid = 0;
        Object application;
        Object focused;
    };
    std::vector<Candidate> candidates;
    if (changes.everywhere) {
        for (auto& [pid, application] : state_->otherApplications(ownPid)) {
            candidates.push_back(
                {.pid = pid, .application = std::move(application), .focused = {}});
        }
    }
    for (Source& source : sources) {
        if (source.focused) {
            candidates.push_back(
                {.pid = source.pid, .application = {}, .focused = std::move(source.object)});
            continue;
        }
        Query query;
        Object application(atspi_accessible_get_application(source.object.get(), query.slot()));
        if (query.check() && application) {
            candidates.push_back(
                {.pid = source.pid, .application = std::move(application), .focused = {}});
        }
        state_->settle(query, source.pid);
    }
    // The application that took the focus is the one in front; the others (one that lost its
    // active top-level) are searched only when it is not.
    std::stable_partition(candidates.begin(), candidates.end(),
                          [](const Candidate& candidate) { return bool(candidate.focused); });
    for (const Candidate& candidate : candidates) {
        if (clock.hasExpired(kActiveSearchBudgetMs)) {
            break;
        }
        Query query;
        FrameRead found =
            candidate.focused
                ? FrameRead{.active = true, .home = homeOf(query, candidate.focused.get())}
                : readActiveFrame(query, candidate.application.get());
        std::optional<ActiveSelection> read = readHome(query, found.home, state_->memory);
        if (found.active && query.ok()) {
            state_->followed =
                State::Followed{.pid = candidate.pid, .home = std::move(found.home), .age = {}};
            state_->followed->age.start();
        }
        state_->settleWatch(query, candidate.pid);
        if (found.active) {
            return read;
        }
    }
    return std::nullopt;
}

bool AtspiProbe::hasTerminal(const Target& target) {
    if (state_->isPaused(target.pid) || !state_->join()) {
        return false;
    }
    Query query;
    const Object top = state_->topLevel(query, target, std::nullopt);
    const bool found = top && !objectsBelow(query, top.get(), ATSPI_ROLE_TERMINAL, 1).empty();
    state_->settle(query, target.pid);
    return found;
}

}  // namespace mirulex::host
