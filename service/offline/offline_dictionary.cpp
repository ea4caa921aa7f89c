/*
 * Answers dictionary lookups from an index file that a single worker thread finds, checks and,
 * when needed, builds. The worker runs work(): openExisting() tries the places, build() makes a
 * new index, and serve() swaps it in under mutex_, raising the generation. Lookups take a
 * shared_ptr to the current index, release the lock, then read through values(), so a swap never
 * pulls the file from under a reader. When a read comes back empty from a file that is no longer
 * intact, values() sets rebuildAsked_, which wakes the worker. Callers meet no error: they get
 * empty results, and notice() says why.
 */
#include "offline/offline_dictionary.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "offline/index_builder.h"
#include "offline/index_storage.h"
#include "offline/latin_key.h"

namespace mirulex::service::offline {

std::unique_ptr<OfflineDictionary> OfflineDictionary::open(SourceFiles sources, IndexPlaces places,
                                                           Log log) {
    return std::make_unique<OfflineDictionary>(std::move(sources), std::move(places),
                                               std::move(log));
}

// The thread starts in the last initializer, when each member it uses already exists. A null log
// becomes a function that does nothing, so log_ is called unchecked; those calls come from the
// worker thread, not the caller's.
OfflineDictionary::OfflineDictionary(SourceFiles sources, IndexPlaces places, Log log)
    : sources_(std::move(sources)),
      places_(std::move(places)),
      log_(log ? std::move(log) : [](const QString&) {}),
      worker_([this](const std::stop_token& stop) { work(stop); }) {}

OfflineDictionary::~OfflineDictionary() {
    // The stop also ends the wait in work(). The join follows when worker_, declared last, is
    // destroyed before the mutex and the condition it uses.
    worker_.request_stop();
}

void OfflineDictionary::work(const std::stop_token& stop) {
    bool current = openExisting();
    {
        const std::lock_guard lock(mutex_);
        // Set whether or not an index was found, since it releases callers waiting in notice(),
        // which must not wait for the build that may follow.
        looked_ = true;
        changed_.notify_all();
    }
    for (;;) {
        if (!current) {
            build(stop);
            // The build's records are gone: their memory goes back rather than stay resident.
            malloc_trim(0);
        }
        std::unique_lock lock(mutex_);
        // Settled means the worker has no more to try for now, not that an index serves: build()
        // may have ended in settle() with a problem.
        settled_ = true;
        changed_.notify_all();
        // False means stop was requested with no rebuild pending. A rebuild asked for while the
        // worker was busy is not lost: the flag is tested before sleeping, so the loop goes
        // straight round.
        if (!changed_.wait(lock, stop, [this] { return rebuildAsked_; })) {
            return;
        }
        // Both flags change under one lock, so waitUntilChecked() cannot see a moment when the
        // request is gone but the work still looks settled.
        rebuildAsked_ = false;
        settled_ = false;
        current = false;
    }
}

bool OfflineDictionary::openExisting() {
    const std::string fingerprint = sources_.fingerprint();
    bool serving = false;
    QStringList refusals;
    // The outcome is appended to the last refusal alone, so several refused places give one line
    // each and the final one tells what follows.
    const auto logRefusals = [this, &refusals](const QString& outcome) {
        if (!refusals.isEmpty()) {
            refusals.back() += outcome;
        }
        for (const QString& line : refusals) {
            log_(line);
        }
    };
    for (const QString* place : {&places_.shared, &places_.own, &places_.spare}) {
        if (place->isEmpty()) {
            continue;
        }
        IndexFile::Opening opening =
            IndexFile::open(*place, fingerprint, IndexFile::Check::layoutOnly);
        if (opening.status == IndexFile::Status::opened) {
            std::shared_ptr<const IndexFile> index = std::move(opening.file);
            serve(index);
            // Compared after it serves, so the first answer need not wait for a whole read.
            if (index->checksumMatches()) {
                // No build follows here, yet refusals from earlier places are still logged,
                // without an outcome.
                logRefusals({});
                return true;
            }
            refusals.append(QStringLiteral("index %1 is damaged: checksum mismatch").arg(*place));
            // It stays meanwhile: its reads are bounds-checked, so it answers wrongly at worst.
            logRefusals(QStringLiteral("; building it"));
            return false;
        }
        // A missing file is worth a line just for `own`; for the shared and spare places absence
        // passes silently.
        if (opening.status != IndexFile::Status::missing || place == &places_.own) {
            refusals.append(opening.message);
        }
        // A refused opening may still carry a usable file. The first one serves while the loop
        // goes on, because a later place may hold a current index: with a stale `shared` and a
        // current `own`, the generation goes from 0 to 1, then to 2.
        if (opening.file && !serving) {
            serve(std::move(opening.file));
            serving = true;
        }
    }
    logRefusals(QStringLiteral("; building it"));
    return false;
}

void OfflineDictionary::build(const std::stop_token& stop) {
    const BuildReport report = buildIndex(sources_, stop);
    if (report.cancelled) {
        return;
    }
    if (!report.built) {
        log_(QStringLiteral("cannot build the offline index: %1").arg(report.error));
        // The log gets the technical reason, while settle() keeps the sentence that notice()
        // returns to the user.
        settle(
            QStringLiteral("オフライン辞書を使えません（%1 を読めません）。").arg(sources_.edict));
        return;
    }
    const std::string fingerprint = sources_.fingerprint();
    // `shared` is left out, as builds never write there. A place that fails to store or reopen the
    // file is logged and the next one tried.
    for (const QString* place : {&places_.own, &places_.spare}) {
        QString error;
        if (place->isEmpty()) {
            continue;
        }
        if (!storeIndexFile(*place, report.bytes, error)) {
            log_(error);
            continue;
        }
        // Just written and renamed into place: its layout is checked, its checksum need not be.
        IndexFile::Opening opening =
            IndexFile::open(*place, fingerprint, IndexFile::Check::layoutOnly);
        if (opening.status == IndexFile::Status::opened) {
            log_(QStringLiteral("built %1 (%2 bytes) in %3 ms")
                     .arg(*place)
                     .arg(report.bytes.size())
                     .arg(report.milliseconds));
            serve(std::move(opening.file));
            return;
        }
        log_(opening.message);
    }
    // Last resort: the same bytes, opened through a descriptor. A failed memoryIndexFile() is
    // turned into an Opening with its error, so both failures end in the same log line and
    // settle().
    QString error;
    const int fd = memoryIndexFile(report.bytes, error);
    IndexFile::Opening opening =
        fd >= 0 ? IndexFile::open(fd, QStringLiteral("(memory)"), fingerprint,
                                  IndexFile::Check::layoutOnly)
                : IndexFile::Opening{IndexFile::Status::missing, error, nullptr};
    if (opening.status == IndexFile::Status::opened) {
        log_(QStringLiteral("built the index in memory (%1 bytes) in %2 ms: no folder takes it")
                 .arg(report.bytes.size())
                 .arg(report.milliseconds));
        serve(std::move(opening.file));
        return;
    }
    log_(opening.message);
    settle(QStringLiteral("オフライン辞書を使えません（索引を置ける場所がありません）。"));
}

namespace {
constexpr std::size_t kEntryCacheBytes = std::size_t{1} << 20;
}  // namespace

OfflineDictionary::Served::Served(std::shared_ptr<const IndexFile> opened)
    : file(std::move(opened)), entries(kEntryCacheBytes) {}

// Each index gets a new Served with an empty cache, so parsed entries of two indexes never mix.
// Readers still holding the old one keep it alive until they finish.
void OfflineDictionary::serve(std::shared_ptr<const IndexFile> index) {
    auto served = std::make_shared<const Served>(std::move(index));
    const std::lock_guard lock(mutex_);
    index_ = std::move(served);
    ++generation_;
    problem_.clear();
    changed_.notify_all();
}

void OfflineDictionary::settle(const QString& problem) {
    const std::lock_guard lock(mutex_);
    // An index that already serves (an older one) keeps serving; the problem is only logged.
    if (!index_ || !index_->file->intact()) {
        index_.reset();
        // Raised as for a new index, so answers worked out from the dropped one are not reused.
        ++generation_;
        problem_ = problem;
    }
}

void OfflineDictionary::waitUntilChecked() const {
    std::unique_lock lock(mutex_);
    // The second condition covers the gap between a request and the worker waking to it, when
    // settled_ is still true.
    changed_.wait(lock, [this] { return settled_ && !rebuildAsked_; });
}

QString OfflineDictionary::notice() const {
    std::unique_lock lock(mutex_);
    // Opening an index that is there takes milliseconds: a request at start waits for that,
    // never for a build.
    constexpr std::chrono::seconds kLookingAtMost{2};
    changed_.wait_for(lock, kLookingAtMost, [this] { return looked_ || index_ != nullptr; });
    if (index_ && index_->file->intact()) {
        return {};
    }
    // Cut short in place: it is rebuilt (unless a build is under way), and answers say so.
    if (index_ && settled_ && !rebuildAsked_) {
        rebuildAsked_ = true;
        changed_.notify_all();
    }
    return problem_.isEmpty() ? QStringLiteral("辞書を準備しています…") : problem_;
}

std::shared_ptr<const OfflineDictionary::Served> OfflineDictionary::index() const {
    const std::lock_guard lock(mutex_);
    return index_;
}

std::uint64_t OfflineDictionary::generation() const {
    const std::lock_guard lock(mutex_);
    return generation_;
}

// Locks mutex_, which is not recursive, so callers must not hold it.
std::vector<std::string> OfflineDictionary::values(const IndexFile& index, Table table,
                                                   const std::string& key) const {
    std::vector<std::string> found = index.values(table, key);
    if (found.empty() && !index.intact()) {
        const std::lock_guard lock(mutex_);
        // A reader may still hold an index that serve() has since replaced; its damage must not
        // cause a rebuild of the current one.
        if (index_ && index_->file.get() == &index && !rebuildAsked_) {
            rebuildAsked_ = true;
            changed_.notify_all();
        }
    }
    return found;
}

std::vector<EdictEntry> OfflineDictionary::japaneseEntries(const QString& word) const {
    const std::shared_ptr<const Served> index = this->index();
    if (!index) {
        return {};
    }
    // A file cut short answers nothing, from memory neither, and is rebuilt.
    if (const auto cached = index->entries.find(word); cached && index->file->intact()) {
        return **cached;
    }
    auto entries = std::make_shared<std::vector<EdictEntry>>();
    // An estimate of what the cached entry weighs against the 1 MiB limit: a line of 200 bytes
    // counts as 600 plus sizeof(EdictEntry).
    std::size_t bytes = static_cast<std::size_t>(word.size()) * sizeof(QChar);
    const std::vector<std::string> lines =
        values(*index->file, Table::japaneseEntries, word.toStdString());
    for (const std::string& line : lines) {
        if (auto entry = parseEdictLine(
                QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())))) {
            entries->push_back(std::move(*entry));
            // Parsed, a line holds about three times its UTF-8 bytes.
            bytes += 3 * line.size() + sizeof(EdictEntry);
        }
    }
    // Commonness outranks an exact headword: a common entry merely read as `word` precedes an
    // uncommon one written so. Ties keep the index's order because the sort is stable.
    std::stable_sort(entries->begin(), entries->end(),
                     [&word](const EdictEntry& a, const EdictEntry& b) {
                         if (a.common != b.common) {
                             return a.common;
                         }
                         return (a.headword == word) > (b.headword == word);
                     });
    // A file cut short answers nothing for now, which is not kept.
    if (!lines.empty() || index->file->intact()) {
        // An intact file's empty result is cached too, sparing repeated lookups of unknown words.
        // The vector is shared with the cache from here on and must not change; callers get a
        // copy.
        index->entries.insert(word, entries, bytes);
    }
    return *entries;
}

// Uses the first value stored under the key and splits it at tabs, dropping empty parts: "a\t\tb"
// gives a and b. No index and no match both give an empty list.
QStringList OfflineDictionary::list(Table table, const std::string& key) const {
    const std::shared_ptr<const Served> index = this->index();
    if (!index) {
        return {};
    }
    const std::vector<std::string> found = values(*index->file, table, key);
    if (found.empty()) {
        return {};
    }
    return QString::fromUtf8(found.front().data(), static_cast<qsizetype>(found.front().size()))
        .split(u'\t', Qt::SkipEmptyParts);
}

QStringList OfflineDictionary::englishToJapanese(const QString& english) const {
    return list(Table::englishToJapanese, latinKey(english));
}

QStringList OfflineDictionary::frenchToJapanese(const QString& french) const {
    return list(Table::frenchToJapanese, frenchKey(french));
}

QStringList OfflineDictionary::japaneseToFrench(const QString& japanese) const {
    return list(Table::japaneseToFrench, japanese.trimmed().toStdString());
}

QStringList OfflineDictionary::englishToFrench(const QString& english) const {
    return list(Table::englishToFrench, latinKey(english));
}

QStringList OfflineDictionary::frenchToEnglish(const QString& french) const {
    return list(Table::frenchToEnglish, frenchKey(french));
}

QStringList OfflineDictionary::frenchGiving(const QString& japanese) const {
    return list(Table::frenchByJapanese, japanese.trimmed().toStdString());
}

std::optional<int> OfflineDictionary::wordFrequency(const QString& word) const {
    const QStringList found = list(Table::wordFrequency, word.toStdString());
    bool number = false;
    // With nothing found, value(0) is a null string and toInt() reports failure, so an unlisted
    // word gives nullopt while a stored "0" gives 0.
    const int frequency = found.value(0).toInt(&number);
    return number ? std::optional<int>(frequency) : std::nullopt;
}

}  // namespace mirulex::service::offline
