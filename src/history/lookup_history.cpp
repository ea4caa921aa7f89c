/*
 * Keeps the lookups in memory, newest first, and mirrors each change into one file. The
 * constructor loads the file and settles whether it may be written; after that record,
 * setRecording and clear change the list, end any stepping and call save, which hands a complete
 * snapshot to the write queue's thread. Stepping moves position_ through the list and saves
 * nothing. As position_ is an index into entries_, a change to the list has to reset it.
 */
#include "history/lookup_history.h"

#include <QFile>
#include <QFileInfo>
#include <utility>

#include "core/logging.h"
#include "core/state_path.h"
#include "host/file_replace.h"
#include "host/own_file.h"

namespace mirulex::history {

namespace {

bool setAside(const QString& path) {
    const QString aside = path + QStringLiteral(".damaged");
    // QFile::rename does not overwrite, so an earlier copy has to go first; one damaged file is
    // kept at a time.
    QFile::remove(aside);
    return QFile::rename(path, aside);
}

// The whole file replaced by `bytes`.
void writeHistoryFile(const QString& path, const QByteArray& bytes) {
    // The folder holds what the user looked up: it is the user's alone. A folder that already
    // exists is the user's choice and keeps its mode.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(folder) && !makePrivateFolder(folder)) {
        qCWarning(lcHistory) << "cannot make a private folder" << folder;
        return;
    }
    if (!replaceFileContents(path, bytes)) {
        qCWarning(lcHistory) << "cannot write" << path;
    }
}

}  // namespace

QString historyFilePath() {
    return stateFolderPath() + QStringLiteral("/history");
}

LookupHistory::LookupHistory(QString filePath, bool recording)
    : filePath_(std::move(filePath)), recording_(recording) {
    // Read even when off, so that a file which is not ours is set aside rather than emptied.
    load();
    // Checked after load, which may have just moved the file away.
    fileMayExist_ = QFileInfo::exists(filePath_);
    if (!recording_) {
        entries_.clear();
        save();
    }
}

void LookupHistory::load() {
    const OwnFileContents file = readOwnFile(filePath_, kMaxFileBytes);
    switch (file.status) {
        case OwnFileStatus::Missing:
            return;
        case OwnFileStatus::Failed:
            // A file that cannot be read may still hold good entries; barring writes for the rest
            // of the run keeps it from being replaced.
            qCWarning(lcHistory) << "cannot read" << filePath_;
            mayWrite_ = false;
            return;
        case OwnFileStatus::Read:
            if (auto entries = parseHistory(file.bytes)) {
                entries_ = std::move(*entries);
                return;
            }
            break;
        case OwnFileStatus::Foreign:
        case OwnFileStatus::TooLarge:
            break;
    }
    // Foreign, oversized and unparsable content all end up here, with entries_ still empty.
    mayWrite_ = setAside(filePath_);
    qCWarning(lcHistory).noquote()
        << (mayWrite_ ? QStringLiteral("set aside as history.damaged, not one of ours:")
                      : QStringLiteral("not one of ours, and cannot be set aside; left alone:"))
        << filePath_;
}

void LookupHistory::save() {
    if (!mayWrite_) {
        return;
    }
    // Off empties the file rather than removing it, so its attributes stay; with no file there
    // is nothing to empty.
    if (!recording_ && !fileMayExist_) {
        return;
    }
    fileMayExist_ = true;
    // The bytes are made on the calling thread and captured by value with the path, so the worker
    // never touches entries_ while it changes.
    const QByteArray bytes = recording_ ? serializeHistory(entries_) : QByteArray();
    writes_.post([path = filePath_, bytes] { writeHistoryFile(path, bytes); });
}

void LookupHistory::waitUntilWritten() const {
    writes_.waitUntilWritten();
}

void LookupHistory::record(const QString& modeKey, const QString& text, const QDateTime& time) {
    if (!recording_ || modeKey.isEmpty() || text.isEmpty() || text.size() > kMaxTextLength) {
        return;
    }
    // Cut to whole seconds in UTC, the precision of the file, so the entry equals the one a later
    // run reads back.
    HistoryEntry entry{modeKey, text,
                       QDateTime::fromSecsSinceEpoch(time.toSecsSinceEpoch(), Qt::UTC)};
    // Removing the old entry before the prepend keeps one entry per lookup and leaves the list at
    // most one over the cap.
    entries_.removeIf([&](const HistoryEntry& old) { return old.sameLookup(entry); });
    entries_.prepend(std::move(entry));
    if (entries_.size() > kMaxEntries) {
        entries_.resize(kMaxEntries);
    }
    endStepping();
    save();
}

void LookupHistory::setRecording(bool recording) {
    if (recording == recording_) {
        return;
    }
    recording_ = recording;
    entries_.clear();
    endStepping();
    save();
}

void LookupHistory::clear() {
    entries_.clear();
    endStepping();
    save();
}

std::optional<HistoryEntry> LookupHistory::stepBack(const HistoryEntry& current) {
    // When not stepping, position_ is -1 and this is 0, the newest entry. If the pane already
    // shows that one, 1 is taken instead: with entries A, B and A shown, the first step gives B.
    qsizetype next = position_ + 1;
    if (position_ < 0 && !entries_.isEmpty() && entries_.front().sameLookup(current)) {
        next = 1;
    }
    if (next >= entries_.size()) {
        return std::nullopt;
    }
    // Stored only once the step is certain, so a refused step changes nothing.
    if (position_ < 0) {
        beforeStepping_ = current;
    }
    position_ = next;
    return entries_[position_];
}

std::optional<HistoryEntry> LookupHistory::stepForward() {
    if (position_ < 0) {
        return std::nullopt;
    }
    --position_;
    // Mirrors the skip in stepBack: with entries A, B and A shown before stepping, going forward
    // from B reaches 0, which is A again, so stepping ends there instead of showing A twice.
    const bool pastNewest =
        position_ < 0 || (position_ == 0 && entries_.front().sameLookup(beforeStepping_));
    if (pastNewest) {
        position_ = -1;
        return beforeStepping_;
    }
    return entries_[position_];
}

void LookupHistory::endStepping() {
    position_ = -1;
}

}  // namespace mirulex::history
