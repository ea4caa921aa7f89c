#pragma once

// Calls to one application over the accessibility bus sent together, for this folder's sources
// only. libatspi sends one call and waits for its answer before the next; calls that do not
// depend on each other's answers cost one trip over the bus together instead of one each.
#include <atspi/atspi.h>
#include <dbus/dbus.h>

#include <QString>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/atspi/atspi_query.h"

namespace mirulex::host::atspi {

// Where an object answers: its application's connection and bus name, and its path.
struct Address {
    DBusConnection* bus = nullptr;
    std::string name;
    std::string path;
};
[[nodiscard]] std::optional<Address> addressOf(AtspiAccessible* object);

class Round {
  public:
    // The application the calls go to: the one that answers at the address.
    explicit Round(const Address& application);
    ~Round();
    Q_DISABLE_COPY_MOVE(Round)

    // Each adds a call to the object at the path and gives the index of its answer.
    size_t call(const std::string& path, const char* interface, const char* method);
    size_t call(const std::string& path, const char* interface, const char* method, int argument);
    size_t call(const std::string& path, const char* interface, const char* method, int first,
                int second);
    size_t property(const std::string& path, const char* interface, const char* name);
    [[nodiscard]] size_t size() const { return calls_.size(); }

    // Sends every call added, then waits for every answer, all within one call's time-out. An
    // answer that does not come in time fails the query; an error answer only its own call.
    void run(Query& query);

    // The answers; nothing for an error, a missing answer or one of another type.
    [[nodiscard]] std::optional<int> integer(size_t index) const;
    [[nodiscard]] std::optional<unsigned> unsignedInteger(size_t index) const;
    [[nodiscard]] std::optional<std::pair<int, int>> range(size_t index) const;
    [[nodiscard]] std::optional<int> integerProperty(size_t index) const;
    // A text, cut to kMaxTextChars.
    [[nodiscard]] std::optional<QString> text(size_t index) const;
    // The path of an object the answer names, when it is of the same application.
    [[nodiscard]] std::optional<std::string> object(size_t index) const;
    [[nodiscard]] std::optional<std::string> objectProperty(size_t index) const;

  private:
    [[nodiscard]] std::optional<std::string> objectIn(DBusMessageIter& iter) const;
    size_t add(DBusMessage* message);
    [[nodiscard]] DBusMessage* answer(size_t index) const;

    Address application_;
    std::vector<DBusMessage*> calls_;
    std::vector<DBusMessage*> answers_;
};

}  // namespace mirulex::host::atspi
