#pragma once

#include <QHash>
#include <QString>
#include <list>
#include <mutex>
#include <optional>

namespace mirulex::service::engines {

// The engines' translations kept in memory, the least recently used let go first, so that
// repeating a lookup costs no request. Safe to use from several threads.
class AnswerCache {
  public:
    explicit AnswerCache(std::size_t capacity = 4000);

    [[nodiscard]] std::optional<QString> find(const QString& key);
    void insert(const QString& key, const QString& translation);

  private:
    using Entry = std::pair<QString, QString>;  // key, translation
    const std::size_t capacity_;
    std::mutex mutex_;
    std::list<Entry> entries_;  // most recently used first
    QHash<QString, std::list<Entry>::iterator> byKey_;
};

}  // namespace mirulex::service::engines
