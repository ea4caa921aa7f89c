/*
 * Builds a batch of D-Bus calls to one application, sends them before waiting for any reply, and
 * decodes the replies on request. The index handed out when a call is added is its position in
 * both calls_ and answers_, so a caller adds its calls, runs the round, then reads each answer by
 * that index. A call that cannot be built or sent keeps its slot as a null entry, which the
 * readers report as nothing. Round owns the messages on both sides until it is destroyed.
 */
#include "host/atspi/atspi_round.h"

#include <QElapsedTimer>
#include <algorithm>
#include <array>
#include <cstring>

namespace mirulex::host::atspi {
namespace {

// Any character takes at most this many bytes in UTF-8.
constexpr size_t kMaxUtf8Bytes = 4;

// Appends each value as a D-Bus INT32, in the order given. The result may be null, and the caller
// owns it otherwise.
template <typename... Values>
DBusMessage* newCall(const Address& to, const std::string& path, const char* interface,
                     const char* method, Values... values) {
    DBusMessage* const message =
        dbus_message_new_method_call(to.name.c_str(), path.c_str(), interface, method);
    if (message != nullptr && sizeof...(values) > 0) {
        const std::array<dbus_int32_t, sizeof...(values)> arguments{values...};
        DBusMessageIter iter;
        dbus_message_iter_init_append(message, &iter);
        for (const dbus_int32_t argument : arguments) {
            dbus_message_iter_append_basic(&iter, DBUS_TYPE_INT32, &argument);
        }
    }
    return message;
}

// The answer's one argument of a basic D-Bus type.
template <typename Value, int kType>
std::optional<Value> basicIn(DBusMessage* message) {
    // A reply whose first argument has another type makes dbus_message_get_args fail, so nothing
    // is converted: an INT32 is not accepted where a UINT32 is asked for.
    Value value{};
    if (message == nullptr ||
        dbus_message_get_args(message, nullptr, kType, &value, DBUS_TYPE_INVALID) == FALSE) {
        return std::nullopt;
    }
    return value;
}

// The value inside a property's answer, which is one variant.
bool variantIn(DBusMessage* message, DBusMessageIter& variant) {
    DBusMessageIter iter;
    if (message == nullptr || dbus_message_iter_init(message, &iter) == FALSE ||
        dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_VARIANT) {
        return false;
    }
    // The variant iterator points into the message, so it is valid only while the round still
    // holds that answer.
    dbus_message_iter_recurse(&iter, &variant);
    return true;
}

}  // namespace

// The name and path are copied, but the bus pointer is borrowed without taking a reference, so the
// connection must outlive the address and any Round made from it.
std::optional<Address> addressOf(AtspiAccessible* object) {
    if (object == nullptr || object->parent.app == nullptr || object->parent.app->bus == nullptr ||
        object->parent.app->bus_name == nullptr || object->parent.path == nullptr) {
        return std::nullopt;
    }
    return Address{.bus = object->parent.app->bus,
                   .name = object->parent.app->bus_name,
                   .path = object->parent.path};
}

// Only the connection and the name are used from here on; the path of each object comes with its
// call.
Round::Round(const Address& application) : application_(application) {}

Round::~Round() {
    for (DBusMessage* const message : calls_) {
        if (message != nullptr) {
            dbus_message_unref(message);
        }
    }
    for (DBusMessage* const message : answers_) {
        if (message != nullptr) {
            dbus_message_unref(message);
        }
    }
}

// Takes ownership of the message. A null one is stored too, since skipping it would shift the
// indexes of the calls after it.
size_t Round::add(DBusMessage* message) {
    calls_.push_back(message);
    return calls_.size() - 1;
}

size_t Round::call(const std::string& path, const char* interface, const char* method) {
    return add(newCall(application_, path, interface, method));
}

size_t Round::call(const std::string& path, const char* interface, const char* method,
                   int argument) {
    return add(newCall(application_, path, interface, method, argument));
}

size_t Round::call(const std::string& path, const char* interface, const char* method, int first,
                   int second) {
    return add(newCall(application_, path, interface, method, first, second));
}

// The interface that holds the property travels as an argument, while the call itself is addressed
// to the standard Properties interface.
size_t Round::property(const std::string& path, const char* interface, const char* name) {
    DBusMessage* const message = dbus_message_new_method_call(
        application_.name.c_str(), path.c_str(), DBUS_INTERFACE_PROPERTIES, "Get");
    if (message != nullptr) {
        dbus_message_append_args(message, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name,
                                 DBUS_TYPE_INVALID);
    }
    return add(message);
}

void Round::run(Query& query) {
    // Sized before the budget is checked, so a query already over leaves a null answer for each
    // call and sends nothing.
    answers_.assign(calls_.size(), nullptr);
    if (!query.ok()) {
        return;
    }
    QElapsedTimer clock;
    clock.start();
    std::vector<DBusPendingCall*> pending(calls_.size(), nullptr);
    for (size_t index = 0; index < calls_.size(); ++index) {
        // A null pending call has two causes: sending failed, or the connection is closed, where
        // libdbus reports success but sets no pending call.
        if (calls_[index] != nullptr &&
            dbus_connection_send_with_reply(application_.bus, calls_[index], &pending[index],
                                            kCallTimeoutMs) == FALSE) {
            pending[index] = nullptr;
        }
    }
    dbus_connection_flush(application_.bus);
    bool timedOut = false;
    bool lost = false;
    for (size_t index = 0; index < pending.size(); ++index) {
        if (pending[index] == nullptr) {
            // Noted without leaving the loop, because the remaining pending calls must still be
            // collected and released.
            lost = true;
            continue;
        }
        dbus_pending_call_block(pending[index]);
        answers_[index] = dbus_pending_call_steal_reply(pending[index]);
        dbus_pending_call_unref(pending[index]);
        // libdbus ends a call that ran out of time with a NoReply error message, so a time-out
        // arrives here as an answer. Other errors, such as an object lacking the interface, leave
        // the query going.
        if (answers_[index] != nullptr &&
            dbus_message_is_error(answers_[index], DBUS_ERROR_NO_REPLY)) {
            timedOut = true;
        }
    }
    // An answer later than a call's time-out is taken for a hang, as for libatspi's calls.
    timedOut = timedOut || clock.elapsed() > kCallTimeoutMs;
    // A lost call alone fails the query without marking it timed out. The clock spans the whole
    // batch: replies that all arrive, but take 310 ms together, still count as a time-out against
    // the limit of 300.
    if (timedOut || lost) {
        query.fail(timedOut);
    }
}

// Error replies and indexes out of range become null here, including every index before run(), so
// the readers need only one null check. The pointer stays owned by the round.
DBusMessage* Round::answer(size_t index) const {
    DBusMessage* const message = index < answers_.size() ? answers_[index] : nullptr;
    return message != nullptr && dbus_message_get_type(message) == DBUS_MESSAGE_TYPE_METHOD_RETURN
               ? message
               : nullptr;
}

std::optional<int> Round::integer(size_t index) const {
    return basicIn<dbus_int32_t, DBUS_TYPE_INT32>(answer(index));
}

std::optional<unsigned> Round::unsignedInteger(size_t index) const {
    return basicIn<dbus_uint32_t, DBUS_TYPE_UINT32>(answer(index));
}

// Both integers must be present; a reply with just one gives nothing rather than a half-filled
// pair.
std::optional<std::pair<int, int>> Round::range(size_t index) const {
    dbus_int32_t start = 0;
    dbus_int32_t end = 0;
    DBusMessage* const message = answer(index);
    if (message == nullptr ||
        dbus_message_get_args(message, nullptr, DBUS_TYPE_INT32, &start, DBUS_TYPE_INT32, &end,
                              DBUS_TYPE_INVALID) == FALSE) {
        return std::nullopt;
    }
    return std::pair{start, end};
}

std::optional<int> Round::integerProperty(size_t index) const {
    DBusMessageIter variant;
    if (!variantIn(answer(index), variant)) {
        return std::nullopt;
    }
    if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_INT32) {
        return std::nullopt;
    }
    dbus_int32_t value = 0;
    dbus_message_iter_get_basic(&variant, &value);
    return value;
}

std::optional<QString> Round::text(size_t index) const {
    const char* value = nullptr;
    DBusMessage* const message = answer(index);
    if (message == nullptr || dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &value,
                                                    DBUS_TYPE_INVALID) == FALSE) {
        return std::nullopt;
    }
    // Only as much is decoded as the cap can keep: an application may answer megabytes.
    const size_t bytes = std::min(std::strlen(value), kMaxUtf8Bytes * kMaxTextChars);
    // The cap is 4 * 32767 = 131068 bytes. If it splits a character, at least 32767 whole ones
    // come before it, so the truncation below also drops the damaged end.
    QString result = QString::fromUtf8(value, static_cast<qsizetype>(bytes));
    result.truncate(kMaxTextChars);
    return result;
}

// Here the reference is the reply's direct argument, whereas objectProperty() first unwraps a
// variant; both then share objectIn().
std::optional<std::string> Round::object(size_t index) const {
    DBusMessage* const message = answer(index);
    DBusMessageIter iter;
    if (message == nullptr || dbus_message_iter_init(message, &iter) == FALSE) {
        return std::nullopt;
    }
    return objectIn(iter);
}

std::optional<std::string> Round::objectProperty(size_t index) const {
    DBusMessageIter variant;
    if (!variantIn(answer(index), variant)) {
        return std::nullopt;
    }
    return objectIn(variant);
}

// Expects a structure of a bus name followed by an object path. The name must equal the
// application's, because the bare path returned is later called on that same application.
std::optional<std::string> Round::objectIn(DBusMessageIter& iter) const {
    DBusMessageIter fields;
    if (dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_STRUCT) {
        return std::nullopt;
    }
    dbus_message_iter_recurse(&iter, &fields);
    const char* name = nullptr;
    const char* path = nullptr;
    if (dbus_message_iter_get_arg_type(&fields) != DBUS_TYPE_STRING) {
        return std::nullopt;
    }
    dbus_message_iter_get_basic(&fields, &name);
    if (dbus_message_iter_next(&fields) == FALSE ||
        dbus_message_iter_get_arg_type(&fields) != DBUS_TYPE_OBJECT_PATH) {
        return std::nullopt;
    }
    dbus_message_iter_get_basic(&fields, &path);
    // The null object says there is none; an object of another application is not read here.
    if (application_.name != name || std::strcmp(path, ATSPI_DBUS_PATH_NULL) == 0) {
        return std::nullopt;
    }
    // Copied because the path read above belongs to the message, while callers may keep the result
    // after the round is gone.
    return std::string(path);
}

}  // namespace mirulex::host::atspi
