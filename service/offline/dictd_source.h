#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

namespace mirulex::service::offline {

struct DictdArticle {
    QString headword;
    QString text;
};

// The articles of a dictd dictionary (a ".index" and its ".dict.dz"), in index order, without
// the database's own "00database..." entries. Empty, with `error` set, when unreadable.
[[nodiscard]] std::vector<DictdArticle> readDictd(const QString& indexPath, const QString& dictPath,
                                                  QString& error);
// The same from the index's text and the whole inflated dictionary.
[[nodiscard]] std::vector<DictdArticle> parseDictd(const QByteArray& index, const QByteArray& dict);

// The Japanese equivalents of an English or French article: its lines that hold Japanese,
// without sense numbers, split at commas.
[[nodiscard]] QStringList japaneseEquivalents(QStringView articleText);

// The equivalents of an English-French or French-English article, sense by sense, split at
// commas: "1. track / 2. road, route, way" gives track, road, route, way.
[[nodiscard]] QStringList latinEquivalents(QStringView articleText);

// A Japanese-French article: the writings in its first line and the French of its last lines.
struct JapaneseFrenchArticle {
    QStringList writings;  // kanji and kana forms
    QStringList french;
};
[[nodiscard]] JapaneseFrenchArticle parseJapaneseFrench(QStringView articleText);

}  // namespace mirulex::service::offline
