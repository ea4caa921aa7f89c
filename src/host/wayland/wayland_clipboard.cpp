/*
 * Reads the clipboard over one data-control connection and writes it through a separate keeper
 * process. Reads ask control_ directly: text() fetches text alone, while save() collects the
 * offered types into a ClipboardContent that restore() can put back. Writes meet in startKeeper(),
 * which encodes the formats, starts the keeper and then checks on this connection that the new
 * offer has arrived. watchForNewOwner() and waitForNewOwner() share watchedChanges_, a mark in the
 * connection's count of clipboard changes, so the mark has to be set before the wait.
 */
#include "host/wayland/wayland_clipboard.h"

#include <algorithm>

#include "core/logging.h"
#include "core/part_paths.h"
#include "host/qt/keeper_start.h"
#include "host/wayland/data_control.h"
#include "host/wayland/event_drain.h"

namespace mirulex::host {
namespace {

using wayland::Clock;
using wayland::Selection;

constexpr auto kConnectPatience = std::chrono::milliseconds(500);
// An owner that answers slower than this is not waited for: the capture runs at start-up.
constexpr auto kOwnerPatience = std::chrono::milliseconds(400);
// Saving the clipboard gives each type this long, and stops after the second bound.
constexpr auto kTypePatience = std::chrono::milliseconds(1000);
constexpr auto kSavePatience = std::chrono::milliseconds(3000);
// 32 MiB for all the types of one save together, not for each.
constexpr std::size_t kMaxContentBytes = 32U << 20;
constexpr std::size_t kMaxTextBytes = 4U << 20;
constexpr auto kKeeperPatience = std::chrono::milliseconds(2000);

QByteArray toBytes(const std::string& bytes) {
    return {bytes.data(), static_cast<qsizetype>(bytes.size())};
}

std::string toStd(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

}  // namespace

// drain_ is made from the member control_, so the class must declare control_ first; in
// destruction the notifier then goes before the connection it uses.
WaylandClipboard::WaylandClipboard(std::unique_ptr<wayland::DataControl> control,
                                   QString keeperProgram)
    : control_(std::move(control)),
      drain_(wayland::drainInEventLoop(*control_)),
      keeperProgram_(std::move(keeperProgram)) {}

WaylandClipboard::~WaylandClipboard() = default;

std::unique_ptr<WaylandClipboard> WaylandClipboard::open() {
    return open(partPath(u"mirulex-wayland-clipboard-keeper"));
}

std::unique_ptr<WaylandClipboard> WaylandClipboard::open(QString keeperProgram) {
    std::unique_ptr<wayland::DataControl> control =
        wayland::DataControl::connect(Clock::now() + kConnectPatience);
    if (!control) {
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<WaylandClipboard>(
        new WaylandClipboard(std::move(control), std::move(keeperProgram)));
}

std::optional<QString> WaylandClipboard::text() const {
    control_->drain();
    const std::optional<std::string> text =
        control_->text(Selection::clipboard, Clock::now() + kOwnerPatience, kMaxTextBytes);
    if (!text) {
        return std::nullopt;
    }
    return QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size()));
}

ClipboardContent WaylandClipboard::save() const {
    control_->drain();
    ClipboardContent content;
    // Each type gets its own time, so that one slow type does not use up the others'.
    const Clock::time_point end = Clock::now() + kSavePatience;
    std::size_t total = 0;
    std::vector<std::string> done;
    for (const std::string& type : control_->offered(Selection::clipboard)) {
        // A type offered twice is read once; a second read would cost time and count its bytes
        // twice against the limit.
        if (std::ranges::find(done, type) != done.end()) {
            continue;
        }
        done.push_back(type);
        bool tooLarge = false;
        // Both bounds shrink as the save goes on: a type begun after 2.5 s gets the 0.5 s left,
        // not a full second, and after 20 MiB the next may bring at most 12 MiB. A type that fails
        // only marks the content as not whole; the others are still read.
        const std::optional<std::string> data = control_->receive(
            Selection::clipboard, type, std::min(end, Clock::now() + kTypePatience),
            kMaxContentBytes - total, &tooLarge);
        if (!data) {
            content.whole = false;
            continue;
        }
        total += data->size();
        const QByteArray name = toBytes(type);
        content.formats.append({name, name, 8, toBytes(*data)});
    }
    return content;
}

// The keeper exits with an error when it is given no formats, so empty content is put back by
// clearing, and success then means that no type is offered.
bool WaylandClipboard::restore(const ClipboardContent& content) {
    if (content.isEmpty()) {
        clear();
        return control_->offered(Selection::clipboard).empty();
    }
    return startKeeper(content);
}

void WaylandClipboard::clear() {
    control_->clear(Selection::clipboard, Clock::now() + kOwnerPatience);
    // Moves the mark past the change made by the clearing itself, so that it is not taken for a
    // new owner.
    watchForNewOwner();
}

void WaylandClipboard::watchForNewOwner() {
    control_->drain();
    watchedChanges_ = control_->changes(Selection::clipboard);
}

bool WaylandClipboard::setText(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    ClipboardContent content;
    for (const char* type : {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain", "TEXT"}) {
        content.formats.append({type, type, 8, utf8});
    }
    // STRING is Latin-1, one byte a character: "é" (U+00E9) fits, while a text with "€" (U+20AC)
    // goes out without this format.
    if (std::ranges::all_of(text, [](QChar c) { return c.unicode() <= 0xFF; })) {
        content.formats.append({"STRING", "STRING", 8, text.toLatin1()});
    }
    return startKeeper(content);
}

// Needs both a change since the mark and a non-empty offer, so a clipboard that was merely emptied
// does not end the wait. The mark stays where it is: the same change satisfies a second call
// unless the watch is begun again.
bool WaylandClipboard::waitForNewOwner(std::chrono::milliseconds bound) {
    return control_->dispatchUntil(Clock::now() + bound, [this] {
        return control_->changes(Selection::clipboard) != watchedChanges_ &&
               !control_->offered(Selection::clipboard).empty();
    });
}

bool WaylandClipboard::startKeeper(const ClipboardContent& content) {
    std::vector<wayland::MimeData> formats;
    for (const ClipboardContent::Format& format : content.formats) {
        formats.push_back({toStd(format.name), toStd(format.data)});
    }
    const std::string input = wayland::encodeMimeData(formats);
    control_->drain();
    // Counted before the keeper starts; taken later, the count could already include the keeper's
    // offer, and the wait below would run to its deadline.
    const unsigned before = control_->changes(Selection::clipboard);
    switch (host::startKeeper(keeperProgram_, input, kKeeperPatience)) {
        case KeeperStart::tookClipboard:
            break;
        case KeeperStart::timedOut:
            qCWarning(lcCapture, "%s did not take the clipboard in time",
                      qPrintable(keeperProgram_));
            return false;
        case KeeperStart::failedToStart:
            qCWarning(lcCapture, "Cannot start %s", qPrintable(keeperProgram_));
            return false;
        case KeeperStart::refused:
            return false;
    }
    // The keeper's offer reaches this connection after its own confirmation.
    control_->dispatchUntil(Clock::now() + kOwnerPatience,
                            [&] { return control_->changes(Selection::clipboard) != before; });
    // The result of the wait is not used, because the offer itself decides. Only type names are
    // compared; the data is not read back.
    const std::vector<std::string> offered = control_->offered(Selection::clipboard);
    for (const wayland::MimeData& format : formats) {
        if (std::ranges::find(offered, format.mimeType) == offered.end()) {
            qCWarning(lcCapture, "The clipboard does not offer %s after it was put back",
                      format.mimeType.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace mirulex::host
