/*
 * Keeps a list in order of use and a hash from key to list position. Both change together under
 * one mutex, and splice moves an entry to the front without invalidating the iterators the hash
 * holds.
 */
#include "engines/answer_cache.h"

namespace mirulex::service::engines {

AnswerCache::AnswerCache(std::size_t capacity) : capacity_(capacity) {}

std::optional<QString> AnswerCache::find(const QString& key) {
    const std::lock_guard lock(mutex_);
    const auto found = byKey_.constFind(key);
    if (found == byKey_.constEnd()) {
        return std::nullopt;
    }
    entries_.splice(entries_.begin(), entries_, *found);
    return entries_.front().second;
}

void AnswerCache::insert(const QString& key, const QString& translation) {
    const std::lock_guard lock(mutex_);
    if (const auto found = byKey_.constFind(key); found != byKey_.constEnd()) {
        (*found)->second = translation;
        entries_.splice(entries_.begin(), entries_, *found);
        return;
    }
    entries_.emplace_front(key, translation);
    byKey_.insert(key, entries_.begin());
    // The hash entry goes first, because its key is read from the list entry about to be
    // destroyed.
    if (entries_.size() > capacity_) {
        byKey_.remove(entries_.back().first);
        entries_.pop_back();
    }
}

}  // namespace mirulex::service::engines
