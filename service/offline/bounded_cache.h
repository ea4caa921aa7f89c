#pragma once

#include <cstddef>
#include <list>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

namespace mirulex::service::offline {

// What lookups found lately, within a budget of bytes: the least recently used values go first.
// Safe to use from several threads at once. Values are copied out, so they should be cheap to
// copy (implicitly shared Qt values, shared pointers).
template <typename Key, typename Value, typename Hash = std::hash<Key>>
class BoundedCache {
  public:
    explicit BoundedCache(std::size_t budgetBytes) : budget_(budgetBytes) {}

    [[nodiscard]] std::optional<Value> find(const Key& key) const {
        const std::lock_guard lock(mutex_);
        const auto found = slots_.find(key);
        if (found == slots_.end()) {
            return std::nullopt;
        }
        order_.splice(order_.begin(), order_, found->second);
        return found->second->value;
    }

    // `bytes`: what the value holds, its key included. A value over the whole budget is not kept.
    void insert(const Key& key, Value value, std::size_t bytes) {
        constexpr std::size_t kSlotOverhead = 64;  // the list node and the hash node
        bytes += kSlotOverhead;
        if (bytes > budget_) {
            return;
        }
        const std::lock_guard lock(mutex_);
        if (const auto found = slots_.find(key); found != slots_.end()) {
            used_ -= found->second->bytes;
            order_.erase(found->second);
            slots_.erase(found);
        }
        while (used_ + bytes > budget_) {
            used_ -= order_.back().bytes;
            slots_.erase(order_.back().key);
            order_.pop_back();
        }
        order_.push_front({key, std::move(value), bytes});
        slots_.emplace(key, order_.begin());
        used_ += bytes;
    }

    [[nodiscard]] std::size_t usedBytes() const {
        const std::lock_guard lock(mutex_);
        return used_;
    }

  private:
    struct Slot {
        Key key;
        Value value;
        std::size_t bytes;
    };
    const std::size_t budget_;
    mutable std::mutex mutex_;
    mutable std::list<Slot> order_;  // the most recently used first
    std::unordered_map<Key, typename std::list<Slot>::iterator, Hash> slots_;
    std::size_t used_ = 0;
};

}  // namespace mirulex::service::offline
