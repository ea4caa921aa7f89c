#pragma once

// Owning handles of libatspi's objects, for this folder's sources only.
#include <atspi/atspi.h>

#include <memory>

namespace mirulex::host::atspi {

struct Unref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using Ref = std::unique_ptr<T, Unref>;
using Object = Ref<AtspiAccessible>;

// A second handle of an object the caller keeps.
inline Object share(AtspiAccessible* object) {
    return Object(static_cast<AtspiAccessible*>(g_object_ref(object)));
}

}  // namespace mirulex::host::atspi
