#include "offline/morphology.h"

#include <mecab.h>

#include <QByteArray>
#include <QList>
#include <array>

namespace mirulex::service::offline {
namespace {

// IPADIC's features: part of speech and three subdivisions, conjugation type and form, base form.
constexpr qsizetype kBaseFormField = 6;
constexpr qsizetype kReadingField = 7;

// Nouns that only follow another word (こと, の, 的) or stand for a number carry no entry of
// their own a reader would look up.
bool isContentWord(const QString& partOfSpeech, const QString& detail) {
    if (partOfSpeech == u"名詞") {
        return detail != u"非自立" && detail != u"代名詞" && detail != u"数" && detail != u"接尾";
    }
    return partOfSpeech == u"動詞" || partOfSpeech == u"形容詞" || partOfSpeech == u"副詞" ||
           partOfSpeech == u"形容動詞" || partOfSpeech == u"感動詞" || partOfSpeech == u"連体詞";
}

}  // namespace

Morphology::Morphology(const QString& dictionaryDir) {
    QByteArray dir = dictionaryDir.toLocal8Bit();
    std::array<QByteArray, 2> words{"mirulex-local-service", "-d"};
    std::array<char*, 3> argv{words[0].data(), words[1].data(), dir.data()};
    model_.reset(MeCab::Model::create(static_cast<int>(argv.size()), argv.data()));
}

Morphology::~Morphology() = default;

std::vector<Morpheme> Morphology::split(const QString& text) const {
    std::vector<Morpheme> morphemes;
    if (!model_) {
        return morphemes;
    }
    // Taggers and lattices are per call; the model is shared and thread-safe.
    const std::unique_ptr<MeCab::Tagger> tagger(model_->createTagger());
    const std::unique_ptr<MeCab::Lattice> lattice(model_->createLattice());
    const QByteArray utf8 = text.toUtf8();
    lattice->set_sentence(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    if (!tagger || !tagger->parse(lattice.get())) {
        return morphemes;
    }
    for (const MeCab::Node* node = lattice->bos_node(); node != nullptr; node = node->next) {
        if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE) {
            continue;
        }
        // Spaces before a word are not part of its surface; they are kept as symbols.
        if (node->rlength > node->length) {
            morphemes.push_back({QString::fromUtf8(node->surface - (node->rlength - node->length),
                                                   node->rlength - node->length),
                                 {},
                                 {},
                                 false,
                                 true});
        }
        const QString surface = QString::fromUtf8(node->surface, node->length);
        const QList<QByteArray> features = QByteArray(node->feature).split(',');
        const QString partOfSpeech = QString::fromUtf8(features.value(0));
        const QString detail = QString::fromUtf8(features.value(1));
        const QByteArray base = features.value(kBaseFormField);
        const QByteArray reading = features.value(kReadingField);
        const bool verbEnding = partOfSpeech == u"動詞" && detail != u"自立";  // いる, てる, れる
        morphemes.push_back(
            {surface, base.isEmpty() || base == "*" ? surface : QString::fromUtf8(base),
             reading.isEmpty() || reading == "*" ? QString() : QString::fromUtf8(reading),
             partOfSpeech == u"助詞" || partOfSpeech == u"助動詞" || verbEnding,
             partOfSpeech == u"記号", !verbEnding && isContentWord(partOfSpeech, detail)});
    }
    return morphemes;
}

}  // namespace mirulex::service::offline
