#include "lookup/mecab_reading.h"

#include <mecab.h>

#include <QByteArray>
#include <QList>
#include <memory>
#include <utility>
#include <vector>

namespace mirulex::lookup {

namespace {

const QString kInstalledIpadic = QStringLiteral("/var/lib/mecab/dic/ipadic-utf8");

// IPADIC's feature fields: part of speech (4), conjugation (2), base form, reading, pronunciation.
// Unknown words and most symbols carry only the first seven.
constexpr qsizetype kReadingField = 7;

QString toHiragana(QString text) {
    for (QChar& c : text) {
        // ァ (U+30A1) to ヶ (U+30F6) lie 0x60 above ぁ to ゖ; ー and the rarer forms stay.
        if (c.unicode() >= 0x30A1 && c.unicode() <= 0x30F6) {
            c = QChar(static_cast<char16_t>(c.unicode() - 0x60));
        }
    }
    return text;
}

QString readingOf(const MeCab::Node& node) {
    const QList<QByteArray> fields = QByteArray(node.feature).split(',');
    if (fields.size() > kReadingField && fields[kReadingField] != "*") {
        return QString::fromUtf8(fields[kReadingField]);
    }
    // No reading: Latin letters, digits and symbols stay; unknown katakana words are written in
    // kana already.
    return QString::fromUtf8(node.surface, node.length);
}

class MecabReadingProvider final : public ReadingProvider {
  public:
    explicit MecabReadingProvider(QString dictionaryDir)
        : dictionaryDir_(std::move(dictionaryDir)) {}

    bool Open() override {
        Close();
        std::vector<QByteArray> arguments{"mirulex", "-d", dictionaryDir_.toLocal8Bit()};
        std::vector<char*> argv;
        argv.reserve(arguments.size());
        for (QByteArray& argument : arguments) {
            argv.push_back(argument.data());
        }
        model_.reset(MeCab::Model::create(static_cast<int>(argv.size()), argv.data()));
        if (!model_) {
            return false;
        }
        tagger_.reset(model_->createTagger());
        lattice_.reset(model_->createLattice());
        if (!tagger_ || !lattice_) {
            Close();
            return false;
        }
        return true;
    }

    std::optional<QString> GetPhonetic(const QString& text, int start, int length) override {
        if (!lattice_ || start < 1) {
            return std::nullopt;
        }
        const QByteArray sentence = text.mid(start - 1, length < 0 ? -1 : length).toUtf8();
        lattice_->set_sentence(sentence.constData(), static_cast<size_t>(sentence.size()));
        if (!tagger_->parse(lattice_.get())) {
            return std::nullopt;
        }
        // MeCab skips white space between words; it is copied over from the sentence so lines
        // and spacing survive.
        QString reading;
        qsizetype copied = 0;
        for (const MeCab::Node* node = lattice_->bos_node(); node != nullptr; node = node->next) {
            if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE) {
                continue;
            }
            const qsizetype begin = node->surface - lattice_->sentence();
            reading += QString::fromUtf8(sentence.sliced(copied, begin - copied));
            reading += toHiragana(readingOf(*node));
            copied = begin + node->length;
        }
        reading += QString::fromUtf8(sentence.sliced(copied));
        return reading;
    }

    void Close() override {
        lattice_.reset();
        tagger_.reset();
        model_.reset();
    }

  private:
    QString dictionaryDir_;
    std::unique_ptr<MeCab::Model> model_;
    std::unique_ptr<MeCab::Tagger> tagger_;
    std::unique_ptr<MeCab::Lattice> lattice_;
};

}  // namespace

std::unique_ptr<ReadingProvider> createMecabReadingProvider(const QString& dictionaryDir) {
    return std::make_unique<MecabReadingProvider>(dictionaryDir.isEmpty() ? kInstalledIpadic
                                                                          : dictionaryDir);
}

}  // namespace mirulex::lookup
