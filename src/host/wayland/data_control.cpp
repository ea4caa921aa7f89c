/*
 * Reads and takes over the seat's clipboard and primary selection with raw libwayland requests,
 * using a Protocol table for the interfaces of whichever data-control variant was bound. connect()
 * binds the globals, creates the device and waits for a round trip. After that the listeners in
 * State update two slots as events are dispatched, and the public methods read those slots.
 * Nothing runs in the background: offered(), owns() and changes() reflect the events handled so
 * far, so a caller must keep dispatching to stay current.
 */
#include "host/wayland/data_control.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <utility>

#include "ext-data-control-v1-client.h"
#include "host/keeper/keeper_input.h"
#include "host/wayland/connection.h"
#include "wlr-data-control-unstable-v1-client.h"

namespace mirulex::host::wayland {
namespace {

// The two protocols carry the same messages in the same order, so one set of calls serves
// both, with the interfaces of the one bound.
static_assert(ZWLR_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE ==
              EXT_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE);
static_assert(ZWLR_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE ==
              EXT_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE);
static_assert(ZWLR_DATA_CONTROL_DEVICE_V1_SET_SELECTION ==
              EXT_DATA_CONTROL_DEVICE_V1_SET_SELECTION);
static_assert(ZWLR_DATA_CONTROL_DEVICE_V1_SET_PRIMARY_SELECTION ==
              EXT_DATA_CONTROL_DEVICE_V1_SET_PRIMARY_SELECTION);
static_assert(ZWLR_DATA_CONTROL_DEVICE_V1_DESTROY == EXT_DATA_CONTROL_DEVICE_V1_DESTROY);
static_assert(ZWLR_DATA_CONTROL_SOURCE_V1_OFFER == EXT_DATA_CONTROL_SOURCE_V1_OFFER);
static_assert(ZWLR_DATA_CONTROL_SOURCE_V1_DESTROY == EXT_DATA_CONTROL_SOURCE_V1_DESTROY);
static_assert(ZWLR_DATA_CONTROL_OFFER_V1_RECEIVE == EXT_DATA_CONTROL_OFFER_V1_RECEIVE);
static_assert(ZWLR_DATA_CONTROL_OFFER_V1_DESTROY == EXT_DATA_CONTROL_OFFER_V1_DESTROY);

// What differs between the two protocols once their opcodes agree: the interface descriptions
// libwayland needs to create typed proxies, and version limits. `version` is the highest one bound
// here, even when the compositor announces more.
struct Protocol {
    const wl_interface* manager;
    const wl_interface* device;
    const wl_interface* source;
    const wl_interface* offer;
    std::uint32_t version;
    // The first version with the primary selection.
    std::uint32_t primarySince;
};

constexpr Protocol kExt{&ext_data_control_manager_v1_interface,
                        &ext_data_control_device_v1_interface,
                        &ext_data_control_source_v1_interface,
                        &ext_data_control_offer_v1_interface,
                        1,
                        1};
// With this protocol the bound version matters: a compositor announcing version 1 gives min(1, 2)
// = 1, below primarySince, so hasPrimarySelection() is false and own() refuses the primary
// selection.
constexpr Protocol kWlr{&zwlr_data_control_manager_v1_interface,
                        &zwlr_data_control_device_v1_interface,
                        &zwlr_data_control_source_v1_interface,
                        &zwlr_data_control_offer_v1_interface,
                        2,
                        2};

// Encoder and decoder share this prefix, newline included, so a change to the layout of the fields
// should change it too; otherwise one side would misread the other's bytes.
constexpr std::string_view kWireMagic = "mirulex-wayland-selection-1\n";

// Text types in the order of preference; STRING is Latin-1.
constexpr std::array<std::string_view, 5> kTextTypes = {"text/plain;charset=utf-8", "UTF8_STRING",
                                                        "text/plain", "TEXT", "STRING"};

std::uint32_t versionOf(wl_proxy* proxy) {
    return wl_proxy_get_version(proxy);
}

// Sends the destructor request and frees the client-side proxy in one step, so the pointer is dead
// afterwards and the caller must drop it. The opcode has to be the destructor of the proxy's own
// interface.
void destroyProxy(wl_proxy* proxy, std::uint32_t opcode) {
    wl_proxy_marshal_flags(proxy, opcode, nullptr, versionOf(proxy), WL_MARSHAL_FLAG_DESTROY);
}

// Latin-1 bytes equal the first 256 code points, so each becomes one or two UTF-8 bytes. For
// example 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
std::string latin1ToUtf8(std::string_view latin1) {
    std::string utf8;
    utf8.reserve(latin1.size());
    for (const char c : latin1) {
        // Plain char may be signed; without the cast 0xE9 would be negative, pass the test below
        // and be copied as if it were ASCII.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            utf8.push_back(c);
        } else {
            utf8.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return utf8;
}

}  // namespace

// Writes the prefix and then two fields per format, type before data, which is the order
// decodeMimeData() reads. An empty list yields just the prefix and decodes to an empty list; a
// format with an empty type is encoded but rejected on decoding.
std::string encodeMimeData(const std::vector<MimeData>& formats) {
    std::string out(kWireMagic);
    for (const MimeData& format : formats) {
        keeper::appendField(out, format.mimeType);
        keeper::appendField(out, format.data);
    }
    return out;
}

std::optional<std::vector<MimeData>> decodeMimeData(std::string_view bytes) {
    std::optional<keeper::InputReader> reader = keeper::InputReader::after(kWireMagic, bytes);
    if (!reader) {
        return std::nullopt;
    }
    std::vector<MimeData> formats;
    while (!reader->atEnd()) {
        MimeData format;
        // One bad field discards the whole result, including formats already read. Data may be
        // empty, a type may not.
        if (!reader->readField(format.mimeType) || !reader->readField(format.data) ||
            format.mimeType.empty()) {
            return std::nullopt;
        }
        formats.push_back(std::move(format));
    }
    return formats;
}

// An offer of another program: the proxy and the MIME types it announced.
struct Offer {
    wl_proxy* proxy = nullptr;
    std::vector<std::string> mimeTypes;

    // Takes ownership of the proxy, which must not be null because the destructor sends a request
    // on it. The object is neither copied nor moved: its address is the listener's user data, so
    // it lives on the heap and just the unique_ptr around it changes hands.
    explicit Offer(wl_proxy* p) : proxy(p) {}
    ~Offer() { destroyProxy(proxy, ZWLR_DATA_CONTROL_OFFER_V1_DESTROY); }
    Offer(const Offer&) = delete;
    Offer& operator=(const Offer&) = delete;
    Offer(Offer&&) = delete;
    Offer& operator=(Offer&&) = delete;
};

struct DataControl::State {
    // What one selection holds as this connection sees it.
    struct Slot {
        // Empty when the last selection event named no offer. It may also be set while `source`
        // is, since the compositor can announce our own selection back to us; offered() therefore
        // checks `source` first.
        std::unique_ptr<Offer> offer;
        // Non-null from own() until the source is cancelled, replaced or cleared; owns() is built
        // on it.
        wl_proxy* source = nullptr;
        SendHandler send;
        unsigned changes = 0;
    };

    // Closed after everything below.
    Connection connection;
    wl_proxy* seat = nullptr;
    wl_proxy* manager = nullptr;
    wl_proxy* device = nullptr;
    const Protocol* protocol = nullptr;
    std::uint32_t managerVersion = 0;
    // Offers announced and not yet named in a selection event.
    std::vector<std::unique_ptr<Offer>> announced;
    // Indexed by the value of Selection, so clipboard is 0 and primary is 1; a further enumerator
    // would need a larger array, or at() throws.
    std::array<Slot, 2> slots;
    // Set once the compositor retires the device and not reset: from then on waits, round trips
    // and owns() report false, and a new connect() is needed.
    bool finished = false;

    Slot& slot(Selection selection) { return slots.at(static_cast<std::size_t>(selection)); }
    [[nodiscard]] const Slot& slot(Selection selection) const {
        return slots.at(static_cast<std::size_t>(selection));
    }

    // Proxies go before the connection they belong to, which is declared first and so destroyed
    // last. Offers and sources are released before the device and the manager that gave rise to
    // them.
    ~State() {
        for (Slot& s : slots) {
            s.offer.reset();
            dropSource(s);
        }
        announced.clear();
        if (device != nullptr) {
            destroyProxy(device, ZWLR_DATA_CONTROL_DEVICE_V1_DESTROY);
        }
        if (manager != nullptr) {
            destroyProxy(manager, ZWLR_DATA_CONTROL_MANAGER_V1_DESTROY);
        }
        if (seat != nullptr) {
            // The seat is bound at version 1, which has no release request, so just the
            // client-side proxy is freed.
            wl_proxy_destroy(seat);
        }
    }
    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    State(State&&) = delete;
    State& operator=(State&&) = delete;

    // Releases the source, if there is one, and the send handler with whatever it captured. Safe
    // to call on an empty slot, which own() and clear() rely on.
    static void dropSource(Slot& s) {
        if (s.source != nullptr) {
            destroyProxy(s.source, ZWLR_DATA_CONTROL_SOURCE_V1_DESTROY);
            s.source = nullptr;
        }
        s.send = nullptr;
    }

    // Registry: the first seat and the data-control manager, ext preferred.
    static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version) {
        auto* state = static_cast<State*>(data);
        const std::string_view found(interface);
        if (found == wl_seat_interface.name && state->seat == nullptr) {
            state->seat =
                static_cast<wl_proxy*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        }
        // Globals arrive in no fixed order. If ext comes first, a later wlr is skipped; if wlr
        // comes first, its manager is destroyed and ext takes its place. No device exists yet
        // while connect() collects globals, so nothing depends on the replaced manager.
        for (const Protocol* protocol : {&kExt, &kWlr}) {
            if (found != protocol->manager->name ||
                (state->protocol == &kExt && protocol == &kWlr)) {
                continue;
            }
            if (state->manager != nullptr) {
                destroyProxy(state->manager, ZWLR_DATA_CONTROL_MANAGER_V1_DESTROY);
            }
            state->protocol = protocol;
            // Binding above the announced version is a protocol error, and binding above ours
            // could bring events the listeners have no entry for.
            state->managerVersion = std::min(version, protocol->version);
            state->manager = static_cast<wl_proxy*>(
                wl_registry_bind(registry, name, protocol->manager, state->managerVersion));
        }
    }
    static void globalRemove(void* /*data*/, wl_registry* /*registry*/, std::uint32_t /*name*/) {}
    static constexpr wl_registry_listener kRegistryListener{&global, &globalRemove};

    static void offerType(void* data, wl_proxy* /*offer*/, const char* mimeType) {
        // A peer could announce without end; a few hundred types are plenty for any clipboard.
        constexpr std::size_t kMaxTypes = 256;
        auto* offer = static_cast<Offer*>(data);
        if (offer->mimeTypes.size() < kMaxTypes) {
            offer->mimeTypes.emplace_back(mimeType);
        }
    }
    // libwayland treats a listener as an array of function pointers indexed by event opcode. These
    // hand-written structs stand in for the generated ones of both protocols, so their members
    // must keep the order of the protocol's events.
    struct OfferListener {
        void (*offer)(void*, wl_proxy*, const char*);
    };
    static constexpr OfferListener kOfferListener{&offerType};

    // A new offer arrives before its types and before the selection event that names it. The
    // listener must be attached here, since the type events follow directly and would be lost
    // without one. Until selected() claims it, the offer waits in `announced`.
    static void dataOffer(void* data, wl_proxy* /*device*/, wl_proxy* proxy) {
        auto* state = static_cast<State*>(data);
        auto offer = std::make_unique<Offer>(proxy);
        wl_proxy_add_listener(
            proxy, reinterpret_cast<void (**)()>(const_cast<OfferListener*>(&kOfferListener)),
            offer.get());
        state->announced.push_back(std::move(offer));
    }
    // Replaces what the slot held by the offer named in the event. A null proxy means the
    // selection is empty: no announced offer matches, so the slot stays without one, and the
    // change still counts.
    void selected(Selection selection, wl_proxy* proxy) {
        Slot& s = slot(selection);
        ++s.changes;
        s.offer.reset();
        const auto found = std::ranges::find_if(
            announced, [proxy](const std::unique_ptr<Offer>& o) { return o->proxy == proxy; });
        if (found != announced.end()) {
            s.offer = std::move(*found);
            announced.erase(found);
        }
    }
    static void clipboardSelection(void* data, wl_proxy* /*device*/, wl_proxy* offer) {
        static_cast<State*>(data)->selected(Selection::clipboard, offer);
    }
    static void primarySelection(void* data, wl_proxy* /*device*/, wl_proxy* offer) {
        static_cast<State*>(data)->selected(Selection::primary, offer);
    }
    static void deviceFinished(void* data, wl_proxy* /*device*/) {
        static_cast<State*>(data)->finished = true;
    }
    struct DeviceListener {
        void (*dataOffer)(void*, wl_proxy*, wl_proxy*);
        void (*selection)(void*, wl_proxy*, wl_proxy*);
        void (*finished)(void*, wl_proxy*);
        void (*primarySelection)(void*, wl_proxy*, wl_proxy*);
    };
    static constexpr DeviceListener kDeviceListener{&dataOffer, &clipboardSelection,
                                                    &deviceFinished, &primarySelection};

    // Finds the slot a source event belongs to, or null when neither slot holds that source.
    Slot* slotOfSource(wl_proxy* source) {
        for (Slot& s : slots) {
            if (s.source == source) {
                return &s;
            }
        }
        return nullptr;
    }
    static void sourceSend(void* data, wl_proxy* source, const char* mimeType, std::int32_t fd) {
        Slot* const s = static_cast<State*>(data)->slotOfSource(source);
        if (s != nullptr && s->send) {
            // The handler takes over the descriptor here and has to close it, because the
            // requester reads until end of file.
            s->send(mimeType, fd);
        } else {
            // Without a handler the descriptor is still ours; closing it lets the requester see
            // empty data instead of waiting.
            close(fd);
        }
    }
    // Another selection replaced ours. Dropping the source makes owns() false and frees the
    // handler, so no more data is served for it.
    static void sourceCancelled(void* data, wl_proxy* source) {
        if (Slot* const s = static_cast<State*>(data)->slotOfSource(source)) {
            dropSource(*s);
        }
    }
    struct SourceListener {
        void (*send)(void*, wl_proxy*, const char*, std::int32_t);
        void (*cancelled)(void*, wl_proxy*);
    };
    static constexpr SourceListener kSourceListener{&sourceSend, &sourceCancelled};
};

DataControl::DataControl(std::unique_ptr<State> state) : state_(std::move(state)) {}

DataControl::~DataControl() = default;

std::unique_ptr<DataControl> DataControl::connect(Clock::time_point deadline) {
    auto state = std::make_unique<State>();
    // The listener keeps the raw State pointer. Moving the unique_ptr into the DataControl below
    // leaves the object where it is, so that pointer stays valid.
    if (!state->connection.open(State::kRegistryListener, state.get(), deadline)) {
        return nullptr;
    }
    std::unique_ptr<DataControl> control(new DataControl(std::move(state)));
    State& s = *control->state_;
    // An answering compositor may still lack data control or a seat, and the device request needs
    // both.
    if (s.manager == nullptr || s.seat == nullptr) {
        return nullptr;
    }
    // The new proxy takes its interface from the bound protocol and its version from the manager.
    // The 0 is the flags argument; the null is the placeholder for the new object's id.
    s.device = static_cast<wl_proxy*>(
        wl_proxy_marshal_flags(s.manager, ZWLR_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE,
                               s.protocol->device, s.managerVersion, 0, nullptr, s.seat));
    wl_proxy_add_listener(
        s.device,
        reinterpret_cast<void (**)()>(const_cast<State::DeviceListener*>(&State::kDeviceListener)),
        &s);
    // The device announces the current selections at once.
    if (!control->roundTrip(deadline) || s.finished) {
        return nullptr;
    }
    return control;
}

const char* DataControl::protocolName() const {
    return state_->protocol->manager->name;
}

bool DataControl::hasPrimarySelection() const {
    return state_->managerVersion >= state_->protocol->primarySince;
}

std::vector<std::string> DataControl::offered(Selection selection) const {
    const State::Slot& s = state_->slot(selection);
    // While we own the selection the list is empty even if an offer is present. That also keeps
    // receive() from reading our own source, which would wait for a send event that it does not
    // dispatch itself.
    if (s.source != nullptr || !s.offer) {
        return {};
    }
    return s.offer->mimeTypes;
}

// Counts selection events, including those that empty the selection and the first ones during
// connect(). Compare two readings for inequality; the number itself has no meaning.
unsigned DataControl::changes(Selection selection) const {
    return state_->slot(selection).changes;
}

// Passes the write end of a pipe to the offer's owner and collects the read end up to end of file.
// No Wayland events are dispatched meanwhile, so the offer cannot be replaced during the call.
// tooLarge is set to true but not reset, so the caller initialises it.
std::optional<std::string> DataControl::receive(Selection selection, const std::string& mimeType,
                                                Clock::time_point deadline, std::size_t maxBytes,
                                                bool* tooLarge) {
    const std::vector<std::string> types = offered(selection);
    if (std::ranges::find(types, mimeType) == types.end()) {
        return std::nullopt;
    }
    // Only our end waits without blocking: the owner writes to its end as it likes.
    std::array<int, 2> pipeEnds{};
    if (pipe2(pipeEnds.data(), O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    fcntl(pipeEnds[0], F_SETFL, fcntl(pipeEnds[0], F_GETFL) | O_NONBLOCK);
    // The request carries a copy of the write end; ours goes at once, so that the owner's close
    // ends the data.
    wl_proxy_marshal_flags(state_->slot(selection).offer->proxy, ZWLR_DATA_CONTROL_OFFER_V1_RECEIVE,
                           nullptr, versionOf(state_->slot(selection).offer->proxy), 0,
                           mimeType.c_str(), pipeEnds[1]);
    close(pipeEnds[1]);
    // The loop below polls the pipe, not the display, so a request left in the client's buffer
    // would never reach the owner.
    wl_display_flush(state_->connection.display());
    const int in = pipeEnds[0];
    std::string data;
    std::array<char, std::size_t{64} << 10> buffer{};
    std::optional<std::string> result;
    for (;;) {
        pollfd wait{in, POLLIN, 0};
        const int ready = poll(&wait, 1, remainingMs(deadline));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            break;
        }
        // When the owner closes its end poll() reports a hangup, which also counts as ready;
        // read() then drains the rest and finally returns 0.
        const ssize_t got = read(in, buffer.data(), buffer.size());
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (got < 0) {
            break;
        }
        if (got == 0) {
            // The result is set at end of file and nowhere else, so a timeout, an error or too
            // much data never returns a truncated value. An owner that closes without writing
            // gives an empty string, not nothing.
            result = std::move(data);
            break;
        }
        // Checked before appending, so the buffer never exceeds the limit. With maxBytes 100000,
        // reads of 65536 and 34464 bytes still fit; one more byte ends the transfer.
        if (data.size() + static_cast<std::size_t>(got) > maxBytes) {
            if (tooLarge != nullptr) {
                *tooLarge = true;
            }
            break;
        }
        data.append(buffer.data(), static_cast<std::size_t>(got));
    }
    close(in);
    return result;
}

std::optional<std::string> DataControl::text(Selection selection, Clock::time_point deadline,
                                             std::size_t maxBytes) {
    const std::vector<std::string> types = offered(selection);
    for (const std::string_view type : kTextTypes) {
        if (std::ranges::find(types, type) == types.end()) {
            continue;
        }
        // The first offered type decides. If its transfer fails, the less preferred types are not
        // tried.
        std::optional<std::string> data = receive(selection, std::string(type), deadline, maxBytes);
        if (data && type == "STRING") {
            return latin1ToUtf8(*data);
        }
        return data;
    }
    return std::nullopt;
}

// Replaces any earlier source of ours in the slot, then waits for a round trip so that a
// cancellation already under way is seen. When the wait times out the new source and its handler
// stay in place; clear() or another own() removes them.
bool DataControl::own(Selection selection, const std::vector<std::string>& mimeTypes,
                      SendHandler send, Clock::time_point deadline) {
    State& s = *state_;
    if (selection == Selection::primary && !hasPrimarySelection()) {
        return false;
    }
    State::Slot& slot = s.slot(selection);
    State::dropSource(slot);
    slot.source = static_cast<wl_proxy*>(
        wl_proxy_marshal_flags(s.manager, ZWLR_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE,
                               s.protocol->source, s.managerVersion, 0, nullptr));
    wl_proxy_add_listener(
        slot.source,
        reinterpret_cast<void (**)()>(const_cast<State::SourceListener*>(&State::kSourceListener)),
        &s);
    // In place before the round trip, because a paste request may already be dispatched while
    // waiting for it.
    slot.send = std::move(send);
    // The types have to be complete before the source is set as a selection; the protocol treats a
    // later offer request as an error.
    for (const std::string& type : mimeTypes) {
        wl_proxy_marshal_flags(slot.source, ZWLR_DATA_CONTROL_SOURCE_V1_OFFER, nullptr,
                               versionOf(slot.source), 0, type.c_str());
    }
    const std::uint32_t opcode = selection == Selection::clipboard
                                     ? ZWLR_DATA_CONTROL_DEVICE_V1_SET_SELECTION
                                     : ZWLR_DATA_CONTROL_DEVICE_V1_SET_PRIMARY_SELECTION;
    wl_proxy_marshal_flags(s.device, opcode, nullptr, versionOf(s.device), 0, slot.source);
    // A source that another selection replaced at once is cancelled by then.
    return roundTrip(deadline) && owns(selection);
}

bool DataControl::owns(Selection selection) const {
    return state_->slot(selection).source != nullptr && !state_->finished;
}

void DataControl::clear(Selection selection, Clock::time_point deadline) {
    State& s = *state_;
    State::Slot& slot = s.slot(selection);
    State::dropSource(slot);
    const std::uint32_t opcode = selection == Selection::clipboard
                                     ? ZWLR_DATA_CONTROL_DEVICE_V1_SET_SELECTION
                                     : ZWLR_DATA_CONTROL_DEVICE_V1_SET_PRIMARY_SELECTION;
    // A null source is how the protocol unsets a selection.
    wl_proxy_marshal_flags(s.device, opcode, nullptr, versionOf(s.device), 0, nullptr);
    roundTrip(deadline);
}

bool DataControl::roundTrip(Clock::time_point deadline) {
    return wayland::roundTrip(state_->connection.display(), deadline) && !state_->finished;
}

// Pairs with handleEvents(): after a descriptor was returned, call that even if nothing arrived,
// with false, so that the prepared read is given up.
int DataControl::prepareWait() {
    return prepareRead(state_->connection.display());
}

bool DataControl::handleEvents(bool readable) {
    return readEvents(state_->connection.display(), readable) && !state_->finished;
}

int DataControl::fd() const {
    return wl_display_get_fd(state_->connection.display());
}

void DataControl::drain() {
    // The deadline is already due and the condition never holds, so this handles what has arrived
    // and returns. The result is dropped; a broken connection shows in the next call that reports
    // one.
    dispatchUntil(Clock::now(), [] { return false; });
}

bool DataControl::dispatchUntil(Clock::time_point deadline, const std::function<bool()>& done) {
    // A retired device ends the wait early, since its events will not come any more; the return
    // value then turns that case into false.
    const bool held = wayland::dispatchUntil(state_->connection.display(), deadline,
                                             [&] { return state_->finished || done(); });
    return held && !state_->finished;
}

}  // namespace mirulex::host::wayland
