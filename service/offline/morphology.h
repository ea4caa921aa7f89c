#pragma once

#include <QString>
#include <memory>
#include <vector>

namespace MeCab {
class Model;
}

namespace mirulex::service::offline {

struct Morpheme {
    QString surface;
    QString baseForm;           // the dictionary form; the surface when MeCab knows none
    QString reading;            // in katakana; empty when MeCab knows none
    bool functionWord = false;  // particle or auxiliary verb
    bool symbol = false;        // punctuation, space
    bool contentWord = false;   // noun, verb, adjective, adverb: what a gloss or a link is for
};

// Japanese text cut into words by MeCab with IPADIC. The dictionary folder is always given
// explicitly: another installed MeCab dictionary would otherwise become the default.
class Morphology {
  public:
    explicit Morphology(
        const QString& dictionaryDir = QStringLiteral("/var/lib/mecab/dic/ipadic-utf8"));
    Q_DISABLE_COPY_MOVE(Morphology)
    ~Morphology();

    // Safe to call from several threads at once; empty when MeCab could not be loaded.
    [[nodiscard]] std::vector<Morpheme> split(const QString& text) const;

  private:
    std::unique_ptr<MeCab::Model> model_;
};

}  // namespace mirulex::service::offline
