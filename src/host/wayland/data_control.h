#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/wayland/connection.h"

// The seat's clipboard and primary selection through the compositor's data-control protocol
// (ext-data-control-v1, else zwlr_data_control_manager_v1), on a connection of its own. Only
// privileged clients get this protocol: wlroots compositors and KWin offer it, mutter and weston
// do not. No Qt, so that the clipboard keeper that links it starts in a few milliseconds.
namespace mirulex::host::wayland {

enum class Selection { clipboard, primary };

// One MIME type of a selection and its bytes.
struct MimeData {
    std::string mimeType;
    std::string data;
    bool operator==(const MimeData&) const = default;
};

// The MIME types in one string, for the keeper's standard input, and back; nothing when the
// bytes are not such a string.
[[nodiscard]] std::string encodeMimeData(const std::vector<MimeData>& formats);
[[nodiscard]] std::optional<std::vector<MimeData>> decodeMimeData(std::string_view bytes);

class DataControl {
  public:
    // Receives a request for the data of one MIME type of our selection; owns the descriptor
    // and closes it once the data is written.
    using SendHandler = std::function<void(const std::string& mimeType, int fd)>;

    // Connects to the compositor named by WAYLAND_DISPLAY; nothing when there is none, it offers
    // no data-control protocol, or it does not answer before the deadline.
    [[nodiscard]] static std::unique_ptr<DataControl> connect(Clock::time_point deadline);
    ~DataControl();
    DataControl(const DataControl&) = delete;
    DataControl& operator=(const DataControl&) = delete;
    DataControl(DataControl&&) = delete;
    DataControl& operator=(DataControl&&) = delete;

    // The protocol's interface name, for messages.
    [[nodiscard]] const char* protocolName() const;
    // Whether the compositor reports a primary selection through this protocol.
    [[nodiscard]] bool hasPrimarySelection() const;
    // The MIME types another program currently offers on the selection; empty when nobody, or
    // we, own it.
    [[nodiscard]] std::vector<std::string> offered(Selection selection) const;
    // Counts the selection's changes seen so far, ours included.
    [[nodiscard]] unsigned changes(Selection selection) const;

    // One MIME type of the current offer, read until its owner closes the pipe. Nothing when
    // nobody offers it, the deadline passes first, or the data would exceed maxBytes (then
    // *tooLarge is set, when given).
    [[nodiscard]] std::optional<std::string> receive(Selection selection,
                                                     const std::string& mimeType,
                                                     Clock::time_point deadline,
                                                     std::size_t maxBytes,
                                                     bool* tooLarge = nullptr);
    // The selection's text as UTF-8, from the first text type offered (Latin-1 STRING converted);
    // nothing when no text is offered or it does not come in time and within maxBytes.
    [[nodiscard]] std::optional<std::string> text(Selection selection, Clock::time_point deadline,
                                                  std::size_t maxBytes);

    // Makes a source of ours own the selection with the MIME types; requests for their data go
    // to `send`. True once the compositor confirmed it before the deadline.
    bool own(Selection selection, const std::vector<std::string>& mimeTypes, SendHandler send,
             Clock::time_point deadline);
    // True while our source owns the selection (no other program took it since own()).
    [[nodiscard]] bool owns(Selection selection) const;
    // Leaves the selection without owner.
    void clear(Selection selection, Clock::time_point deadline);

    // Handles events until `done` holds (true) or the deadline passes or the connection breaks
    // (false).
    bool dispatchUntil(Clock::time_point deadline, const std::function<bool()>& done);
    // For callers that wait on more descriptors: the connection's descriptor, flushing what is
    // queued first (false when the connection broke), and handling what arrived on it.
    [[nodiscard]] int prepareWait();
    bool handleEvents(bool readable);
    // The connection's descriptor, readable when events came in; drain() handles them without
    // waiting. A connection left unread fills the compositor's buffer for it, which then ends it.
    [[nodiscard]] int fd() const;
    void drain();

    struct State;

  private:
    explicit DataControl(std::unique_ptr<State> state);
    // True once the compositor has handled every request sent so far.
    bool roundTrip(Clock::time_point deadline);
    std::unique_ptr<State> state_;
};

}  // namespace mirulex::host::wayland
