#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

#include "offline/bounded_cache.h"
#include "vocabulary.h"

namespace mirulex::service::offline {

// Answers worked out lately, by route and text, for the index that gave them: a word looked up
// again, or a page asked for again, is answered without reading the index or MeCab.
template <typename Value>
class AnswerCache {
  public:
    explicit AnswerCache(std::size_t budgetBytes) : cache_(budgetBytes) {}

    // The answer for `route` and `text` from the index of `generation`, worked out by `work`
    // unless known.
    template <typename Work>
    Value answer(std::uint64_t generation, const QString& route, const QString& text,
                 const Work& work) const {
        // A long text is seldom asked for twice, and would push out many short ones.
        constexpr qsizetype kLongestKept = 512;
        if (text.size() > kLongestKept) {
            return work();
        }
        const QString key = QString::number(generation) + u'\x1f' + route + u'\x1f' + text;
        if (std::optional<Value> known = cache_.find(key)) {
            return *std::move(known);
        }
        Value value = work();
        cache_.insert(key, value, bytesOf(key) + bytesOf(value));
        return value;
    }

  private:
    static std::size_t bytesOf(const QString& text) {
        return static_cast<std::size_t>(text.size()) * sizeof(QChar);
    }
    static std::size_t bytesOf(const QByteArray& bytes) {
        return static_cast<std::size_t>(bytes.size());
    }
    static std::size_t bytesOf(const std::optional<DictionaryEntry>& entry) {
        if (!entry) {
            return 0;
        }
        std::size_t bytes =
            bytesOf(entry->headword) + bytesOf(entry->reading) + bytesOf(entry->source);
        for (const QString& definition : entry->definitions) {
            bytes += bytesOf(definition);
        }
        return bytes;
    }

    mutable BoundedCache<QString, Value> cache_;
};

}  // namespace mirulex::service::offline
