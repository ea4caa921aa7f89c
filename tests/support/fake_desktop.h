/*
 * Answers the desktop interface from public containers that a test fills in, so no real window
 * system is asked. A point leads to a window through windows, and that id is then the key into
 * titles, roots, documents and terminals, while objects is keyed by the point itself. Lookups of
 * accessible objects and document selections raise one shared counter, so a test can tell whether
 * code decided without them. Sending keys, processing events and releasing modifiers do nothing.
 */
#pragma once

// A desktop made of data: windows by point, their titles, the accessible objects at points and
// the documents windows show. It counts the questions that would reach other applications.

#include <QHash>
#include <QMap>
#include <QPoint>
#include <QSet>
#include <chrono>
#include <optional>
#include <utility>

#include "host/desktop.h"

namespace mirulex::test {

class FakeDesktop : public host::Desktop {
  public:
    void sendKey(quint8 /*virtualKey*/, bool /*down*/) override {}
    [[nodiscard]] QPoint cursorPosition() const override { return cursor; }
    [[nodiscard]] host::WindowId windowFromPoint(QPoint point) const override {
        // Points match exactly, not by area: a window put at (40, 30) is not found at (41, 30),
        // which gives 0 for no window.
        return windows.value(point, 0);
    }
    [[nodiscard]] QString fGetWindowText(host::WindowId window) const override {
        return titles.value(window);
    }
    void processPendingEvents() override {}

    [[nodiscard]] host::DesktopCapabilities capabilities() const override {
        return {
            .keys = keys, .windows = seesWindows, .accessibility = true, .windowPositions = true};
    }
    [[nodiscard]] host::WindowId foregroundWindow() const override { return foreground; }
    [[nodiscard]] host::WindowId fGetRootWindow(host::WindowId window) const override {
        // A window without an entry is its own root, so only child windows need listing.
        return roots.value(window, window);
    }
    [[nodiscard]] std::optional<host::AccessibleObject> accessibleObjectAt(QPoint point) override {
        // Counted before the lookup, so a question that finds nothing counts too.
        ++applicationQuestions;
        if (const auto found = objects.constFind(point); found != objects.constEnd()) {
            return *found;
        }
        return std::nullopt;
    }
    [[nodiscard]] std::optional<host::DocumentSelection> documentSelection(
        host::WindowId window, QPoint /*point*/) override {
        // The point is ignored: a window gives the same selection wherever it is asked.
        ++applicationQuestions;
        if (const auto found = documents.constFind(window); found != documents.constEnd()) {
            return *found;
        }
        return std::nullopt;
    }
    [[nodiscard]] std::optional<QString> activeSelection() override { return focusedSelection; }
    void followActiveSelection(bool on) override { followsSelection = on; }
    // Each changed selection is given once.
    [[nodiscard]] std::optional<host::ActiveSelection> changedActiveSelection() override {
        return std::exchange(changedSelection, std::nullopt);
    }
    void switchOnAccessibility() override {}
    [[nodiscard]] bool isTerminalWindow(host::WindowId window) override {
        return terminals.contains(window);
    }
    void releaseModifiers(std::chrono::milliseconds /*patience*/) override {}

    // Tests use this as the key for windows and objects; entries do not follow when it changes.
    QPoint cursor{40, 30};
    QHash<QPoint, host::WindowId> windows;
    QMap<host::WindowId, QString> titles;
    QMap<host::WindowId, host::WindowId> roots;
    host::WindowId foreground = 0;
    QSet<host::WindowId> terminals;
    QHash<QPoint, host::AccessibleObject> objects;
    QMap<host::WindowId, host::DocumentSelection> documents;
    int applicationQuestions = 0;
    bool keys = true;
    bool seesWindows = true;
    std::optional<QString> focusedSelection;
    bool followsSelection = false;
    std::optional<host::ActiveSelection> changedSelection;
};

}  // namespace mirulex::test
