/*
 * Gives the tag codes of dictionary senses Japanese names and sorts them into groups by yes-or-no
 * tests. A tag may be one code or several joined by commas, so both halves split tags before
 * comparing: japaneseTagNames looks each code up in a fixed table, then tries the godan pattern,
 * while most of the tests go through hasAny. The table and the tests are separate lists, so a new
 * code needs a place in each that should know it. Nothing here changes after its first use.
 */
#include "offline/edict_tags.h"

#include <QHash>
#include <algorithm>

namespace mirulex::service::offline {
namespace {

// Built on the first call and shared afterwards; C++ makes that first construction safe between
// threads. Keys are case-sensitive and some differ in nothing else: "uk" is かな書き, "uK" is 漢字書き.
// Some codes share a name, such as "aux" and "aux-v", and japaneseTagNames merges those.
const QHash<QString, QString>& tagNames() {
    static const QHash<QString, QString> names{
        {QStringLiteral("n"), QStringLiteral("名詞")},
        {QStringLiteral("n-adv"), QStringLiteral("副詞的名詞")},
        {QStringLiteral("n-t"), QStringLiteral("時を表す名詞")},
        {QStringLiteral("n-suf"), QStringLiteral("接尾語的名詞")},
        {QStringLiteral("n-pref"), QStringLiteral("接頭語的名詞")},
        {QStringLiteral("pn"), QStringLiteral("代名詞")},
        {QStringLiteral("adj-i"), QStringLiteral("形容詞")},
        {QStringLiteral("adj-ix"), QStringLiteral("形容詞（いい・よい）")},
        {QStringLiteral("adj-na"), QStringLiteral("形容動詞")},
        {QStringLiteral("adj-no"), QStringLiteral("の形容詞")},
        {QStringLiteral("adj-pn"), QStringLiteral("連体詞")},
        {QStringLiteral("adj-t"), QStringLiteral("タルト形容動詞")},
        {QStringLiteral("adj-f"), QStringLiteral("連体修飾語")},
        {QStringLiteral("adv"), QStringLiteral("副詞")},
        {QStringLiteral("adv-to"), QStringLiteral("と副詞")},
        {QStringLiteral("aux"), QStringLiteral("助動詞")},
        {QStringLiteral("aux-v"), QStringLiteral("助動詞")},
        {QStringLiteral("aux-adj"), QStringLiteral("補助形容詞")},
        {QStringLiteral("conj"), QStringLiteral("接続詞")},
        {QStringLiteral("cop"), QStringLiteral("コピュラ")},
        {QStringLiteral("ctr"), QStringLiteral("助数詞")},
        {QStringLiteral("exp"), QStringLiteral("表現")},
        {QStringLiteral("int"), QStringLiteral("感動詞")},
        {QStringLiteral("num"), QStringLiteral("数詞")},
        {QStringLiteral("pref"), QStringLiteral("接頭語")},
        {QStringLiteral("suf"), QStringLiteral("接尾語")},
        {QStringLiteral("prt"), QStringLiteral("助詞")},
        {QStringLiteral("v1"), QStringLiteral("一段動詞")},
        {QStringLiteral("v1-s"), QStringLiteral("一段動詞（くれる）")},
        {QStringLiteral("v5aru"), QStringLiteral("五段動詞（ある）")},
        {QStringLiteral("v5k-s"), QStringLiteral("五段動詞（行く）")},
        {QStringLiteral("v5r-i"), QStringLiteral("五段動詞（不規則）")},
        {QStringLiteral("v5u-s"), QStringLiteral("五段動詞（特殊）")},
        {QStringLiteral("vk"), QStringLiteral("カ行変格動詞")},
        {QStringLiteral("vs"), QStringLiteral("サ変名詞")},
        {QStringLiteral("vs-i"), QStringLiteral("サ行変格動詞")},
        {QStringLiteral("vs-s"), QStringLiteral("サ行変格動詞")},
        {QStringLiteral("vz"), QStringLiteral("ザ行変格動詞")},
        {QStringLiteral("vi"), QStringLiteral("自動詞")},
        {QStringLiteral("vt"), QStringLiteral("他動詞")},
        {QStringLiteral("uk"), QStringLiteral("かな書き")},
        {QStringLiteral("uK"), QStringLiteral("漢字書き")},
        {QStringLiteral("abbr"), QStringLiteral("略語")},
        {QStringLiteral("arch"), QStringLiteral("古語")},
        {QStringLiteral("obs"), QStringLiteral("廃語")},
        {QStringLiteral("obsc"), QStringLiteral("まれな語")},
        {QStringLiteral("rare"), QStringLiteral("まれ")},
        {QStringLiteral("vulg"), QStringLiteral("卑語")},
        {QStringLiteral("X"), QStringLiteral("卑語")},
        {QStringLiteral("sl"), QStringLiteral("俗語")},
        {QStringLiteral("col"), QStringLiteral("口語")},
        {QStringLiteral("fam"), QStringLiteral("くだけた言い方")},
        {QStringLiteral("hon"), QStringLiteral("尊敬語")},
        {QStringLiteral("hum"), QStringLiteral("謙譲語")},
        {QStringLiteral("pol"), QStringLiteral("丁寧語")},
        {QStringLiteral("chn"), QStringLiteral("幼児語")},
        {QStringLiteral("male"), QStringLiteral("男性語")},
        {QStringLiteral("fem"), QStringLiteral("女性語")},
        {QStringLiteral("joc"), QStringLiteral("おどけた言い方")},
        {QStringLiteral("derog"), QStringLiteral("軽蔑語")},
        {QStringLiteral("id"), QStringLiteral("慣用句")},
        {QStringLiteral("on-mim"), QStringLiteral("擬声語・擬態語")},
        {QStringLiteral("poet"), QStringLiteral("詩語")},
        {QStringLiteral("yoji"), QStringLiteral("四字熟語")},
        {QStringLiteral("ateji"), QStringLiteral("当て字")},
        {QStringLiteral("gikun"), QStringLiteral("義訓")},
        {QStringLiteral("ik"), QStringLiteral("不規則なかな")},
        {QStringLiteral("iK"), QStringLiteral("不規則な漢字")},
        {QStringLiteral("io"), QStringLiteral("不規則な送り仮名")},
        {QStringLiteral("oK"), QStringLiteral("古い漢字")},
        {QStringLiteral("ok"), QStringLiteral("古いかな")},
        {QStringLiteral("comp"), QStringLiteral("コンピュータ")},
        {QStringLiteral("math"), QStringLiteral("数学")},
        {QStringLiteral("ling"), QStringLiteral("言語学")},
        {QStringLiteral("med"), QStringLiteral("医学")},
        {QStringLiteral("anat"), QStringLiteral("解剖学")},
        {QStringLiteral("Buddh"), QStringLiteral("仏教")},
        {QStringLiteral("food"), QStringLiteral("料理")},
        {QStringLiteral("sports"), QStringLiteral("スポーツ")},
        {QStringLiteral("mahj"), QStringLiteral("麻雀")},
        {QStringLiteral("sumo"), QStringLiteral("相撲")},
        {QStringLiteral("astron"), QStringLiteral("天文学")},
        {QStringLiteral("biol"), QStringLiteral("生物学")},
        {QStringLiteral("bot"), QStringLiteral("植物学")},
        {QStringLiteral("zool"), QStringLiteral("動物学")},
        {QStringLiteral("chem"), QStringLiteral("化学")},
        {QStringLiteral("physics"), QStringLiteral("物理学")},
        {QStringLiteral("law"), QStringLiteral("法律")},
        {QStringLiteral("econ"), QStringLiteral("経済")},
        {QStringLiteral("music"), QStringLiteral("音楽")},
        {QStringLiteral("mil"), QStringLiteral("軍事")},
        {QStringLiteral("Shinto"), QStringLiteral("神道")},
        {QStringLiteral("baseb"), QStringLiteral("野球")},
        {QStringLiteral("ksb"), QStringLiteral("関西弁")},
        {QStringLiteral("kyb"), QStringLiteral("京都弁")},
        {QStringLiteral("osb"), QStringLiteral("大阪弁")},
        {QStringLiteral("hob"), QStringLiteral("北海道方言")},
        {QStringLiteral("thb"), QStringLiteral("東北方言")},
        {QStringLiteral("rkb"), QStringLiteral("琉球方言")},
    };
    return names;
}

// Codes come joined as well: "(conj,int)", "(n,arch)".
bool hasAny(const QStringList& tags, std::initializer_list<const char*> codes) {
    // One match between any tag and any wanted code is enough. Codes are compared whole, never as
    // parts of a longer one: "conj,int" matches "int", but "n-suf" does not match "suf".
    return std::any_of(tags.begin(), tags.end(), [&codes](const QString& tag) {
        return std::any_of(codes.begin(), codes.end(), [&tag](const char* code) {
            const QLatin1String wanted(code);
            // The plain comparison comes first and the comma test guards the split, so a tag of
            // one code builds no list.
            return tag == wanted ||
                   (tag.contains(u',') && tag.split(u',').contains(QString(wanted)));
        });
    });
}

// "v5k", "v5m"...: the ordinary godan classes, named by their row.
QString godanName(const QString& tag) {
    // The "u" verbs are filed under ワ because that is the row their stem shows: 買う becomes 買わない.
    static const QHash<QChar, QString> rows{
        {u'b', QStringLiteral("バ")}, {u'g', QStringLiteral("ガ")}, {u'k', QStringLiteral("カ")},
        {u'm', QStringLiteral("マ")}, {u'n', QStringLiteral("ナ")}, {u'r', QStringLiteral("ラ")},
        {u's', QStringLiteral("サ")}, {u't', QStringLiteral("タ")}, {u'u', QStringLiteral("ワ")}};
    // The length of exactly 3 keeps out "v5k-s" and "v5aru", which have names of their own in the
    // table, and makes tag[2] safe to read. "v5m" becomes 五段動詞（マ行）.
    if (tag.size() == 3 && tag.startsWith(QLatin1String("v5")) && rows.contains(tag[2])) {
        return QStringLiteral("五段動詞（%1行）").arg(rows.value(tag[2]));
    }
    return {};
}

}  // namespace

// Names come in the order their codes first appear, each once, and a code without a name is left
// out: "n,adj-no" and "v5k" give 名詞, の形容詞 and 五段動詞（カ行）.
QStringList japaneseTagNames(const QStringList& tags) {
    QStringList names;
    for (const QString& tag : tags) {
        // A code may hold several: "n,adj-no".
        for (const QString& code : tag.split(u',', Qt::SkipEmptyParts)) {
            // value() gives an empty string for an unknown code, and godanName does the same, so
            // one test for emptiness below covers both.
            QString name = tagNames().value(code);
            if (name.isEmpty()) {
                name = godanName(code);
            }
            if (!name.isEmpty() && !names.contains(name)) {
                names.append(name);
            }
        }
    }
    return names;
}

// A single such code marks the whole list: "n,arch" is marginal although it is a noun too.
bool isMarginal(const QStringList& tags) {
    return hasAny(tags, {"vulg", "X", "arch", "obs", "obsc", "rare", "chn"});
}

// True when the tags name an affix or counter and no word class beside it: "suf" alone passes, "n"
// with "suf" does not, and an empty list gives false. It needs the presence of one group and the
// absence of another, so it flattens the tags itself instead of calling hasAny.
bool isAffixOnly(const QStringList& tags) {
    QStringList codes;
    for (const QString& tag : tags) {
        codes += tag.split(u',', Qt::SkipEmptyParts);
    }
    static const QStringList affixes{QStringLiteral("suf"), QStringLiteral("pref"),
                                     QStringLiteral("ctr"), QStringLiteral("n-suf"),
                                     QStringLiteral("n-pref")};
    // "n" is compared whole, since a prefix test would also take "n-suf" and "n-pref" for nouns
    // and they could never count as affixes. The prefix tests take in families such as "v1", "v5k"
    // and "vs-i" without a list.
    const bool anyWordClass = std::any_of(codes.begin(), codes.end(), [](const QString& code) {
        return code == u"n" || code.startsWith(QLatin1String("v")) ||
               code.startsWith(QLatin1String("adj")) || code.startsWith(QLatin1String("adv")) ||
               code == u"int" || code == u"exp";
    });
    return !anyWordClass && std::any_of(codes.begin(), codes.end(),
                                        [](const QString& code) { return affixes.contains(code); });
}

// Looser than isAffixOnly, as other codes do not matter: "n" with "suf" is true here and false
// there. The counter code "ctr" counts only there.
bool isAffix(const QStringList& tags) {
    return hasAny(tags, {"pref", "suf", "n-pref", "n-suf"});
}

// These are the subject codes of the table, from "comp" to "baseb"; a subject added there has to
// be added here too, or it gets a name but is not seen as a field. Dialect codes such as "ksb" are
// not among them.
bool isField(const QStringList& tags) {
    return hasAny(tags, {"comp", "math", "ling",   "med",  "anat",   "Buddh", "food", "sports",
                         "mahj", "sumo", "astron", "biol", "bot",    "zool",  "chem", "physics",
                         "law",  "econ", "music",  "mil",  "Shinto", "baseb"});
}

// How or by whom a word is said. The list shares no code with isMarginal, so "sl" is a register
// while "vulg" and "chn" are marginal.
bool isRegister(const QStringList& tags) {
    return hasAny(tags, {"hon", "male", "fem", "col", "sl", "derog", "joc", "fam"});
}

bool isInterjection(const QStringList& tags) {
    return hasAny(tags, {"int"});
}

// Takes in everything isInterjection accepts, so a caller that treats the two differently has to
// ask isInterjection first.
bool isExpression(const QStringList& tags) {
    return hasAny(tags, {"exp", "int"});
}

// Case matters: "uK" means the opposite and gives false.
bool isUsuallyKana(const QStringList& tags) {
    return hasAny(tags, {"uk"});
}

}  // namespace mirulex::service::offline
