#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mirulex::service::offline {

// How often Japanese words are written, as the kana-kanji conversion dictionary Debian installs
// for its input methods (/usr/share/anthy/anthy.dic) ranks its candidates: 0 to 99, higher is
// more usual. Its scale is shared by every reading, so it tells an everyday word (卵, 99) from
// a rarer synonym (鶏卵, 76) where the Japanese-English dictionary marks both as common. Words
// are in their dictionary form (the file keeps verb and adjective stems: 眺め -> 眺める), in
// UTF-8.
class WordFrequencies {
  public:
    WordFrequencies() = default;
    // Pairs of a word and its frequency, sorted by word, each word once.
    explicit WordFrequencies(std::vector<std::pair<std::string, int>> sorted);

    [[nodiscard]] std::optional<int> of(std::string_view word) const;
    [[nodiscard]] bool empty() const { return sorted_.empty(); }
    [[nodiscard]] std::size_t size() const { return sorted_.size(); }

  private:
    std::vector<std::pair<std::string, int>> sorted_;
};

// Empty, with `error` set, when the file cannot be read or is not such a dictionary.
[[nodiscard]] WordFrequencies readWordFrequencies(const QString& path, QString& error);
[[nodiscard]] WordFrequencies parseWordFrequencies(QByteArrayView file);

}  // namespace mirulex::service::offline
