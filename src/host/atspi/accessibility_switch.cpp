/*
 * Turns the session's accessibility setting on over D-Bus and off again in the destructor, with a
 * record file marking the change as this program's. switchOn takes an existing record as proof of
 * that; without one it asks for the current value and, if that is off, writes the record, sets
 * ours_ and only then sends the switch. The destructor touches the setting only when ours_ is set.
 */
#include "host/atspi/accessibility_switch.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/logging.h"
#include "core/state_path.h"
#include "host/file_replace.h"

namespace mirulex::host {
namespace {

constexpr int kRestoreTimeoutMs = 2000;

// Builds what Get and Set share, the interface and property names; Set still needs its value
// appended as a third argument.
QDBusMessage statusCall(const QString& method) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.freedesktop.DBus.Properties"), method);
    call << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled");
    return call;
}

QDBusMessage setEnabled(bool enabled) {
    QDBusMessage call = statusCall(QStringLiteral("Set"));
    // Properties.Set takes its value as a D-Bus variant; a bare bool would give the call the wrong
    // signature.
    call << QVariant::fromValue(QDBusVariant(enabled));
    return call;
}

}  // namespace

AccessibilitySwitch::AccessibilitySwitch(QString recordPath)
    : record_(std::move(recordPath)), answers_(std::make_unique<QObject>()) {}

AccessibilitySwitch::~AccessibilitySwitch() {
    // Destroys the pending watcher and its connection first, so no answer to Get can switch the
    // setting on any more.
    answers_.reset();
    if (!ours_) {
        return;
    }
    // Waits up to two seconds for the reply, since only a confirmed reset allows the record to be
    // deleted.
    const QDBusMessage reply =
        QDBusConnection::sessionBus().call(setEnabled(false), QDBus::Block, kRestoreTimeoutMs);
    // A setting that could not be put back keeps its record, for the next run to try again.
    if (reply.type() == QDBusMessage::ReplyMessage) {
        QFile::remove(record_);
    } else {
        qCWarning(lcCapture, "The accessibility setting could not be put back: %s",
                  qPrintable(reply.errorMessage()));
    }
}

QString AccessibilitySwitch::defaultRecordPath() {
    return stateFilePath(u"accessibility-switched-on");
}

void AccessibilitySwitch::switchOn() {
    // A run that ended without putting the setting back left its record: the setting is ours.
    if (QFileInfo(record_).isFile()) {
        ours_ = true;
        enable();
        return;
    }
    QDBusMessage ask = statusCall(QStringLiteral("Get"));
    ask.setAutoStartService(true);
    auto* const watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(ask), answers_.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, answers_.get(),
                     [this](QDBusPendingCallWatcher* answer) {
                         answer->deleteLater();
                         const QDBusPendingReply<QDBusVariant> reply = *answer;
                         // No launcher on the bus, or the user has it on already.
                         if (reply.isError() || reply.value().variant().toBool()) {
                             return;
                         }
                         // A failure here returns with ours_ still false, so the setting is
                         // neither switched on now nor switched off at exit.
                         if (!QDir().mkpath(QFileInfo(record_).absolutePath()) ||
                             !replaceFileContents(record_, "1\n")) {
                             qCWarning(lcCapture, "Accessibility stays off: %s cannot be written",
                                       qPrintable(record_));
                             return;
                         }
                         ours_ = true;
                         enable();
                     });
}

void AccessibilitySwitch::enable() {
    QDBusMessage enable = setEnabled(true);
    enable.setAutoStartService(true);
    // The reply is not looked at: ours_ stays set even if this call fails.
    QDBusConnection::sessionBus().asyncCall(enable);
}

}  // namespace mirulex::host
