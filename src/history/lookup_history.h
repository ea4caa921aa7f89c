#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "history/history_file.h"
#include "history/write_queue.h"

namespace mirulex::history {

// $XDG_STATE_HOME/mirulex/history ($HOME/.local/state when the variable is unset or relative).
[[nodiscard]] QString historyFilePath();

// The lookups of this and earlier runs, most recent first, kept in one file. The file is read
// once; a damaged or foreign one is set aside as "history.damaged" and the history starts
// empty. Every change rewrites the whole file through the crash-safe replace, on a thread of its
// own, moments later; when that fails (a read-only folder) the history still works for this run.
class LookupHistory {
  public:
    // recording false: nothing is read, kept or written, and the file is emptied.
    LookupHistory(QString filePath, bool recording);

    [[nodiscard]] const QList<HistoryEntry>& entries() const { return entries_; }
    [[nodiscard]] bool recording() const { return recording_; }

    // Puts the lookup first, replacing an entry of the same text and mode, and drops the oldest
    // beyond the cap. Ends any stepping. Ignored while not recording, and for an empty or a too
    // long text.
    void record(const QString& modeKey, const QString& text, const QDateTime& time);

    // Off empties the history and its file; on starts recording again from empty.
    void setRecording(bool recording);
    void clear();

    // Stepping through the history from the input pane. The first step back keeps `current`
    // (what the pane shows) and passes over the newest entry when it is that same lookup; a
    // step forward past the newest entry gives `current` back. None when there is no further
    // entry that way.
    [[nodiscard]] std::optional<HistoryEntry> stepBack(const HistoryEntry& current);
    [[nodiscard]] std::optional<HistoryEntry> stepForward();

    // Returns once the file holds every change made so far (the destructor waits for it too).
    void waitUntilWritten() const;

  private:
    void load();
    void save();
    void endStepping();

    QString filePath_;
    bool recording_;
    QList<HistoryEntry> entries_;
    // The entry shown by stepping, -1 when not stepping.
    qsizetype position_ = -1;
    HistoryEntry beforeStepping_;
    // False when the file could not be set aside: it is left alone for the user to look at.
    bool mayWrite_ = true;
    // True once the file was there or a write of it was posted: whether off has one to empty.
    bool fileMayExist_ = false;
    // Last, so that it finishes its write before anything else goes.
    WriteQueue writes_;
};

}  // namespace mirulex::history
