#pragma once

#include <QByteArrayView>
#include <QString>
#include <chrono>

namespace mirulex::host {

// How the first process of a clipboard keeper ended.
enum class KeeperStart {
    // It exited 0: it owns the clipboard, and a child of its own serves it.
    tookClipboard,
    // It exited otherwise: it could not take the clipboard, or the input was bad.
    refused,
    // It was still running after the patience given, and was killed.
    timedOut,
    // The program could not be run.
    failedToStart,
};

// Runs a keeper program with `input` on its standard input (its output dropped, its errors
// passed on) and waits, at most `patience` and taking no user input, for its first process to
// hand the clipboard off to its serving child.
[[nodiscard]] KeeperStart startKeeper(const QString& program, QByteArrayView input,
                                      std::chrono::milliseconds patience);

}  // namespace mirulex::host
