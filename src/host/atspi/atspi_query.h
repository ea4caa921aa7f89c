#pragma once

// One query of another application over the accessibility bus and its bounds, for this folder's
// sources only.
#include <glib.h>

#include <QChar>
#include <QElapsedTimer>

namespace mirulex::host::atspi {

// One call may wait this long for its answer (libatspi may wait twice as long on an application
// that does not answer), one query this long in all: with the one call that may still be
// waiting when the budget runs out, a query ends within a second.
inline constexpr int kCallTimeoutMs = 300;
inline constexpr qint64 kQueryBudgetMs = 350;
// Bounds on what is read from another application.
inline constexpr int kMaxDepth = 32;
inline constexpr int kMaxTextChars = 0x7FFF;
inline constexpr QChar kEmbeddedObject(u'\xFFFC');

// One query: its time budget, and whether a call has failed, after which every further call is
// skipped. A failed call leaves its error here.
class Query {
  public:
    Query() { clock_.start(); }
    ~Query() { clearError(); }
    Q_DISABLE_COPY_MOVE(Query)

    [[nodiscard]] bool ok() const { return !failed_ && clock_.elapsed() < kQueryBudgetMs; }
    [[nodiscard]] bool failed() const { return failed_; }
    [[nodiscard]] bool timedOut() const { return timedOut_; }

    // The error slot of the next call; check() reads it.
    GError** slot() {
        clearError();
        callClock_.start();
        return &error_;
    }
    // True when the last call succeeded. A call left unanswered may come back after twice its
    // time-out and without an error, so a call that outlived its time-out fails too. A slow
    // answer inside it (a browser's first walk of its tree) is still an answer: taking it for a
    // hang would ignore that application for seconds.
    bool check() {
        const bool unanswered = callClock_.elapsed() > kCallTimeoutMs;
        if (error_ != nullptr || unanswered) {
            fail(unanswered);
            clearError();
        }
        return !failed_;
    }
    // A call made without the slot failed.
    void fail(bool timedOut) {
        failed_ = true;
        timedOut_ = timedOut_ || timedOut;
    }

  private:
    void clearError() {
        if (error_ != nullptr) {
            g_error_free(error_);
            error_ = nullptr;
        }
    }

    QElapsedTimer clock_;
    QElapsedTimer callClock_;
    GError* error_ = nullptr;
    bool failed_ = false;
    bool timedOut_ = false;
};

}  // namespace mirulex::host::atspi
