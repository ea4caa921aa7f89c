// Lookups of the program against the local service answering from the real offline
// dictionaries: the routes read exactly what a user sees.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QUrl>
#include <memory>

#include "lookup/lookup_engine.h"
#include "support/fake_lookup_host.h"
#include "support/local_service.h"

namespace mirulex::lookup {
namespace {

using test::FakeLookupHost;
using test::LocalService;

const QString kGlossLabel =
    QStringLiteral("【逐語訳】翻訳エンジンがないため、単語ごとに辞書の訳語を並べています。");

class OfflineLookupTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        service =
            std::make_unique<LocalService>(QStringList{}, QString(), LocalService::Data::offline);
    }
    static void TearDownTestSuite() { service.reset(); }

    OfflineLookupTest() {
        host.addresses.translation = service->baseUrl();
        host.addresses.dictionary = service->baseUrl();
        host.addresses.languageIdentification = service->baseUrl();
        host.addresses.encyclopedia = service->baseUrl();
    }

    QString lookUp(const QString& key, const QString& text) {
        host.input = text;
        QString strKey = key;
        engine.sTranslate(-1, strKey);
        return host.output;
    }

    static inline std::unique_ptr<LocalService> service;
    FakeLookupHost host;
    LookupEngine engine{host};
};

struct WordCase {
    const char* name;
    const char* key;
    QString text;
    QString first;  // the most common equivalent comes first
};

class OfflineWordTest : public OfflineLookupTest, public testing::WithParamInterface<WordCase> {};

TEST_P(OfflineWordTest, CommonWordGetsItsEquivalentFirst) {
    const QString output = lookUp(QString::fromUtf8(GetParam().key), GetParam().text);
    EXPECT_TRUE(output.startsWith(GetParam().first)) << output.toStdString();
    EXPECT_FALSE(output.contains(kGlossLabel));
}

INSTANTIATE_TEST_SUITE_P(
    BothWays, OfflineWordTest,
    testing::Values(
        WordCase{"UmbrellaToJapanese", "英→日", QStringLiteral("umbrella"), QStringLiteral("傘")},
        WordCase{"LibraryToJapanese", "英→日", QStringLiteral("library"), QStringLiteral("図書館")},
        WordCase{"PluralToJapanese", "英→日", QStringLiteral("umbrellas"), QStringLiteral("傘")},
        WordCase{"LibraryToEnglish", "日→英", QStringLiteral("図書館"), QStringLiteral("library")},
        WordCase{"KanaToEnglish", "日→英", QStringLiteral("ねこ"), QStringLiteral("cat")},
        WordCase{"TwoWayChoosesEnglish", "日⇔英", QStringLiteral("dog"), QStringLiteral("犬")},
        WordCase{"ChatToJapanese", "仏→日", QStringLiteral("chat"), QStringLiteral("猫")},
        WordCase{"MaisonToJapanese", "仏→日", QStringLiteral("maison"), QStringLiteral("家")},
        WordCase{"BibliothequeToJapanese", "仏→日", QStringLiteral("Bibliothèque"),
                 QStringLiteral("図書館")},
        WordCase{"CatToFrench", "日→仏", QStringLiteral("猫"), QStringLiteral("chat")},
        WordCase{"MorningToFrench", "日→仏", QStringLiteral("朝"), QStringLiteral("matin")},
        // The everyday word before a loanword, a field's term or a rarer sense of the gloss.
        WordCase{"StationToJapanese", "英→日", QStringLiteral("station"), QStringLiteral("駅、")},
        WordCase{"HouseToJapanese", "英→日", QStringLiteral("house"), QStringLiteral("家、")},
        WordCase{"GoToJapanese", "英→日", QStringLiteral("go"), QStringLiteral("行く、")},
        WordCase{"HandToJapanese", "英→日", QStringLiteral("hand"), QStringLiteral("手、")},
        WordCase{"SchoolToJapanese", "英→日", QStringLiteral("school"), QStringLiteral("学校、")},
        // The more usual word before a rarer synonym both dictionaries mark as common, even
        // where the gloss matches the rarer one better.
        WordCase{"EggToJapanese", "英→日", QStringLiteral("egg"), QStringLiteral("卵、")},
        WordCase{"MeatToJapanese", "英→日", QStringLiteral("meat"), QStringLiteral("肉、")},
        WordCase{"BreadToJapanese", "英→日", QStringLiteral("bread"), QStringLiteral("パン、")},
        WordCase{"MoneyToJapanese", "英→日", QStringLiteral("money"), QStringLiteral("金、")},
        // The word before a compound of it that glosses the English better (夜間 "nighttime").
        WordCase{"NightToJapanese", "英→日", QStringLiteral("night"), QStringLiteral("夜、")},
        // The verb before the interjection that is "come!" (さあ).
        WordCase{"ComeToJapanese", "英→日", QStringLiteral("come"), QStringLiteral("来る、")},
        // A note listing examples ("to take off (clothes, shoes, etc.)") narrows nothing; the
        // words of a note can be part of the phrase ("in front (of)").
        WordCase{"PhraseWithExamplesToJapanese", "英→日", QStringLiteral("take off"),
                 QStringLiteral("脱ぐ、")},
        WordCase{"PhraseInsideANoteToJapanese", "英→日", QStringLiteral("in front of"),
                 QStringLiteral("前、")},
        // A phrase is given by the entry that is that phrase, not by a word that has it among
        // other senses (どうも), nor by one whose gloss it is only third (いってらっしゃい) where
        // a set phrase glosses it with one word more ("see you later").
        WordCase{"PhraseOfItsOwnEntryToJapanese", "英→日", QStringLiteral("thank you"),
                 QStringLiteral("ありがとう、")},
        WordCase{"PhraseWithOneWordMoreToJapanese", "英→日", QStringLiteral("see you"),
                 QStringLiteral("またね、")},
        // "at" only marks the verb's object: the verb's own equivalent, not 眺める "gaze at".
        WordCase{"VerbWithAtToJapanese", "英→日", QStringLiteral("look at"),
                 QStringLiteral("見る、")},
        // A French phrase the data has in the plural.
        WordCase{"FrenchPhraseInThePluralToJapanese", "仏→日", QStringLiteral("salle de bain"),
                 QStringLiteral("浴室")},
        // Inflections by their base; a word usually written in kana shown so.
        WordCase{"IrregularPastToJapanese", "英→日", QStringLiteral("went"),
                 QStringLiteral("行く、")},
        WordCase{"PhraseInKanaToJapanese", "英→日", QStringLiteral("good morning"),
                 QStringLiteral("おはよう、")},
        WordCase{"PhraseWithArticleToJapanese", "英→日", QStringLiteral("the post office"),
                 QStringLiteral("郵便局")},
        WordCase{"ElidedFrenchToJapanese", "仏→日", QStringLiteral("l'école"),
                 QStringLiteral("学校")},
        WordCase{"FrenchVerbToJapanese", "仏→日", QStringLiteral("mangent"),
                 QStringLiteral("食べる")},
        // Irregular French verbs by their infinitive; a form that is a noun too is the noun
        // when it stands alone.
        WordCase{"IrregularFrenchVerbToJapanese", "仏→日", QStringLiteral("viennent"),
                 QStringLiteral("来る")},
        WordCase{"IrregularFrenchParticipleToJapanese", "仏→日", QStringLiteral("pris"),
                 QStringLiteral("取る")},
        WordCase{"ParticipleThatIsANounToJapanese", "仏→日", QStringLiteral("été"),
                 QStringLiteral("夏")},
        // The reading MeCab gives chooses among entries of one writing (日: ひ, not にち).
        WordCase{"DayToEnglish", "日→英", QStringLiteral("日"), QStringLiteral("day; days")},
        // No grammar notes or sense numbers of the source data, the everyday sense first.
        WordCase{"GoToFrench", "日→仏", QStringLiteral("行く"), QStringLiteral("aller, ")},
        WordCase{"BookToFrench", "日→仏", QStringLiteral("本"), QStringLiteral("livre, ")},
        WordCase{"MountainToFrench", "日→仏", QStringLiteral("山"),
                 QStringLiteral("mont, montagne")},
        // A note the data's commas cut in two is left out with its word's remainder.
        WordCase{"ColdToFrench", "日→仏", QStringLiteral("寒い"), QStringLiteral("froid")},
        // Missing from the Japanese-French data: the French-Japanese data read backwards,
        // labelled so.
        WordCase{"MoneyToFrench", "日→仏", QStringLiteral("お金"),
                 QStringLiteral("argent（仏日辞書の逆引き）")},
        // The Japanese-French data checked against EDICT's English: 車 is "car" first, and
        // "voiture" is "car"; its plural "fleurs" for 花 is shown as the singular; a name
        // ("La Poste") comes after the common word.
        WordCase{"CarToFrench", "日→仏", QStringLiteral("車"), QStringLiteral("voiture, ")},
        WordCase{"FlowerToFrench", "日→仏", QStringLiteral("花"), QStringLiteral("fleur, ")},
        WordCase{"PostOfficeToFrench", "日→仏", QStringLiteral("郵便局"),
                 QStringLiteral("poste, ")},
        // Ordinary French before a loanword among the words read backwards.
        WordCase{"TeacherToFrench", "日→仏", QStringLiteral("先生"),
                 QStringLiteral("professeur, ")},
        // The French-Japanese data's own order checked against the word's English equivalents:
        // "chien" is "dog", so 犬 before the zodiac's 戌; "matin" is "morning", so 朝 before 午前.
        WordCase{"DogToJapanese", "仏→日", QStringLiteral("chien"), QStringLiteral("犬、")},
        // A word its first English equivalent lists first ("thank you": ありがとう) before one that
        // two list third (どうも).
        WordCase{"ThanksToJapanese", "仏→日", QStringLiteral("merci"),
                 QStringLiteral("ありがとう、")},
        // A phrase is a set phrase: one before a word of another kind (じゃあ "well then").
        WordCase{"FrenchSetPhraseToJapanese", "仏→日", QStringLiteral("à bientôt"),
                 QStringLiteral("またね、")},
        WordCase{"MorningToJapanese", "仏→日", QStringLiteral("matin"), QStringLiteral("朝、")},
        // Headwords written with an apostrophe or a hyphen, as the data keys them.
        WordCase{"ElisionInsideToJapanese", "仏→日", QStringLiteral("aujourd'hui"),
                 QStringLiteral("今日")},
        WordCase{"HyphenatedToJapanese", "仏→日", QStringLiteral("week-end"),
                 QStringLiteral("週末")},
        // Neither French dictionary has it: through English, labelled so.
        WordCase{"WaterToJapanese", "仏→日", QStringLiteral("eau"), QStringLiteral("水、")},
        WordCase{"FrenchPhraseThroughEnglishToJapanese", "仏→日", QStringLiteral("tout de suite"),
                 QStringLiteral("すぐ、")}),
    [](const testing::TestParamInfo<WordCase>& test) { return test.param.name; });

struct GlossCase {
    const char* name;
    const char* key;
    QString text;
    QString gloss;  // the line under the label
};

class OfflineGlossTest : public OfflineLookupTest, public testing::WithParamInterface<GlossCase> {};

TEST_P(OfflineGlossTest, SentenceIsGlossedWordByWordUnderItsLabel) {
    const QString gloss = lookUp(QString::fromUtf8(GetParam().key), GetParam().text);
    EXPECT_EQ(gloss, kGlossLabel + QStringLiteral("\r\n") + GetParam().gloss)
        << gloss.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Sentences, OfflineGlossTest,
    testing::Values(
        // Particles and endings stay bare; notes of the source data are left out.
        GlossCase{"Japanese", "日→英", QStringLiteral("図書館で本を読みました。"),
                  QStringLiteral("図書館(library) で 本(book) を 読み(to read) まし た。")},
        GlossCase{"JapaneseWithEndings", "日→英", QStringLiteral("猫が水を飲んでいる。"),
                  QStringLiteral("猫(cat) が 水(water) を 飲ん(to drink) で いる。")},
        GlossCase{"JapaneseToFrench", "日→仏", QStringLiteral("猫が水を飲んでいる。"),
                  QStringLiteral("猫(chat) が 水(eau) を 飲ん(boire) で いる。")},
        // Articles and "to" stay bare; a phrase is one entry; "went" is glossed by "go".
        GlossCase{"English", "英→日", QStringLiteral("I read books in the library."),
                  QStringLiteral("I(私) read(読む) books(図書) in(で) the library(図書館).")},
        GlossCase{"EnglishPastAndArticles", "英→日",
                  QStringLiteral("The weather is nice today, so we went to the park."),
                  QStringLiteral("The weather(天気) is nice(好ましい) today(今日), so(だから) "
                                 "we(我々) went(行った) to(に) the park(公園).")},
        // "to" before a verb is the infinitive's marker; before a noun, a preposition.
        GlossCase{"EnglishInfinitiveAndPreposition", "英→日",
                  QStringLiteral("I want to eat. We went to school to study."),
                  QStringLiteral("I(私) want(求める) to eat(食べる). We(我々) went(行った) to(に) "
                                 "school(学校) to study(学習).")},
        // Inflections by their base, shown in the Japanese form EDICT's classes give.
        GlossCase{"EnglishProgressive", "英→日",
                  QStringLiteral("She is eating. They were running."),
                  QStringLiteral("She(彼女) is eating(食べている). They(彼ら) were "
                                 "running(走っていた).")},
        // The first verb among the equivalents ("cook": 料理人 is a noun); a noun of する.
        GlossCase{"EnglishProgressiveOfNounsAndVerbs", "英→日",
                  QStringLiteral("He is cooking. They were studying."),
                  QStringLiteral("He(彼) is cooking(炊いている). They(彼ら) were "
                                 "studying(学習していた).")},
        GlossCase{"EnglishComparison", "英→日",
                  QStringLiteral("A bigger house, the best day, the worst idea."),
                  QStringLiteral("A bigger(より大きい) house(家), the best(一番いい) day(日), the "
                                 "worst(一番悪い) idea(案).")},
        GlossCase{"EnglishThirdPersonAndPlural", "英→日", QStringLiteral("He eats apples."),
                  QStringLiteral("He(彼) eats(食べる) apples(りんご).")},
        GlossCase{"EnglishPastForms", "英→日", QStringLiteral("She ate and drank, then came home."),
                  QStringLiteral("She(彼女) ate(食べた) and(然して) drank(飲んだ), then(じゃ) came "
                                 "home(帰った).")},
        // Pasts of four letters ("used": not 中古) and irregular ones whose form is a word or a
        // verb of its own too ("saw", "found": not 開いた of "to found").
        GlossCase{"EnglishShortAndIrregularPasts", "英→日",
                  QStringLiteral("I saw a cat, used the car and found the key."),
                  QStringLiteral("I(私) saw(見た) a cat(猫), used(使った) the car(車) and(然して) "
                                 "found(見つけた) the key(鍵).")},
        GlossCase{"EnglishPhrases", "英→日",
                  QStringLiteral("Good morning. I am looking for the post office."),
                  QStringLiteral("Good morning(おはよう). I(私) am looking for(探している) the "
                                 "post office(郵便局).")},
        GlossCase{"EnglishPhrasesOfGreetingAndVerb", "英→日",
                  QStringLiteral("Thank you. She was looking at the moon."),
                  QStringLiteral("Thank you(ありがとう). She(彼女) was looking at(見ていた) the "
                                 "moon(月).")},
        // A participle that is an adjective of its own too is the common verb's past
        // (studied: not わざとらしい, "studied" as in deliberate).
        GlossCase{"EnglishParticipleOfACommonVerb", "英→日", QStringLiteral("I studied English."),
                  QStringLiteral("I(私) studied(学習した) English(英語).")},
        GlossCase{"French", "仏→日", QStringLiteral("Un chat noir."),
                  QStringLiteral("Un chat(猫) noir(黒い).")},
        GlossCase{
            "FrenchElisionAndVerb", "仏→日",
            QStringLiteral("Les enfants mangent du pain à l'école."),
            QStringLiteral("Les enfants(子) mangent(食べる) du pain(パン) à(に) l'école(学校).")},
        // Irregular verbs by their infinitive; after a subject or an auxiliary a form that is a
        // word of its own too ("vu": given) is the verb.
        GlossCase{"FrenchIrregularVerbs", "仏→日",
                  QStringLiteral("Tu peux venir ? Je veux dormir. J'ai vu un chat."),
                  QStringLiteral("Tu(君) peux(できる) venir(来る)? Je(私) veux(求める) "
                                 "dormir(眠る). J'ai(持つ) vu(見る) un chat(猫).")},
        // Words the French-Japanese data lacks, through their English equivalents.
        GlossCase{"FrenchThroughEnglish", "仏→日", QStringLiteral("L'eau de la route."),
                  QStringLiteral("L'eau(水) de la route(道路).")},
        GlossCase{"FrenchPhraseThroughEnglish", "仏→日", QStringLiteral("Je viens tout de suite."),
                  QStringLiteral("Je(私) viens(来る) tout de suite(すぐ).")},
        // Phrases of a sentence are ordered as when they stand alone.
        GlossCase{"FrenchPhrases", "仏→日", QStringLiteral("Bien sûr, au revoir et à bientôt !"),
                  QStringLiteral("Bien sûr(もちろん), au revoir(さよなら) et(と) "
                                 "à bientôt(またね)!")}),
    [](const testing::TestParamInfo<GlossCase>& test) { return test.param.name; });

TEST_F(OfflineLookupTest, MarginalSensesAndAcronymsComeAfterTheEverydayOnes) {
    const QStringList water =
        lookUp(QStringLiteral("英→日"), QStringLiteral("water")).split(QStringLiteral("、"));
    ASSERT_GE(water.size(), 3);
    EXPECT_EQ(water.front(), u"水");
    // おしっこ is children's language; みず is only 水 written in kana again.
    EXPECT_FALSE(water.mid(0, 3).contains(QStringLiteral("おしっこ")))
        << water.join(u',').toStdString();
    EXPECT_FALSE(water.contains(QStringLiteral("みず")));
    const QStringList cat =
        lookUp(QStringLiteral("英→日"), QStringLiteral("cat")).split(QStringLiteral("、"));
    EXPECT_EQ(cat.front(), u"猫");
    EXPECT_FALSE(cat.contains(QStringLiteral("クレジットカード与信照会用端末")));
}

TEST_F(OfflineLookupTest, AnswerThroughEnglishIsLabelledSo) {
    EXPECT_TRUE(lookUp(QStringLiteral("仏→日"), QStringLiteral("eau"))
                    .endsWith(QStringLiteral("（英語経由）")));
    // One dictionary giving the word directly needs no label.
    EXPECT_FALSE(lookUp(QStringLiteral("仏→日"), QStringLiteral("chien")).contains(u'（'));
}

struct NoDataCase {
    const char* key;
    QString text;
    QString message;
};

class OfflineNoDataTest : public OfflineLookupTest,
                          public testing::WithParamInterface<NoDataCase> {};

TEST_P(OfflineNoDataTest, SaysThatNoOfflineDataExists) {
    EXPECT_EQ(lookUp(QString::fromUtf8(GetParam().key), GetParam().text), GetParam().message);
}

const QString kNoKorean = QStringLiteral("韓国語のオフライン辞書がないため、翻訳できません。");
const QString kNoChinese = QStringLiteral("中国語のオフライン辞書がないため、翻訳できません。");

INSTANTIATE_TEST_SUITE_P(Pairs, OfflineNoDataTest,
                         testing::Values(NoDataCase{"日→韓", QStringLiteral("猫"), kNoKorean},
                                         NoDataCase{"韓→日", QStringLiteral("고양이"), kNoKorean},
                                         NoDataCase{"日→中", QStringLiteral("猫"), kNoChinese},
                                         NoDataCase{"中→日", QStringLiteral("猫"), kNoChinese}));

QString headwordBox(const QString& headword) {
    return QStringLiteral("<div width=\"100%\" style=\"background-color:#CCCCCC; padding:5\">") +
           headword + QStringLiteral("</div>");
}

// The address of the link with this text in the dictionary pane.
QString linkTo(const QString& body, const QString& text) {
    const QRegularExpression anchor(QStringLiteral("<a href=\"([^\"]+)\">") +
                                    QRegularExpression::escape(text) + QStringLiteral("</a>"));
    return anchor.match(body).captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
}

TEST_F(OfflineLookupTest, DictionaryEntryShowsEverySenseAndItsLinksAreFollowed) {
    lookUp(QStringLiteral("国語辞書"), QStringLiteral("国語辞書"));
    const QString compound = host.wbBrowser.bodyHtml;
    EXPECT_TRUE(compound.startsWith(headwordBox(QStringLiteral("国語辞書【こくごじしょ】"))))
        << compound.toStdString();
    EXPECT_TRUE(
        compound.contains(QStringLiteral("(1) 〔名詞〕Japanese-language dictionary<br>"
                                         "(2) 〔名詞〕dictionary of a national language")));
    const QString link = linkTo(compound, QStringLiteral("辞書"));
    ASSERT_FALSE(link.isEmpty()) << compound.toStdString();
    EXPECT_FALSE(linkTo(compound, QStringLiteral("国語")).isEmpty());
    EXPECT_TRUE(compound.contains(QStringLiteral("CC BY-SA 3.0")));

    EXPECT_FALSE(host.wbBrowser.clickLink(link));
    const QString followed = host.wbBrowser.bodyHtml;
    EXPECT_TRUE(followed.startsWith(headwordBox(QStringLiteral("辞書【じしょ】"))))
        << followed.toStdString();
    EXPECT_TRUE(followed.contains(QStringLiteral("(1) 〔名詞〕dictionary; lexicon<br>")));
    EXPECT_TRUE(followed.contains(QStringLiteral("(2) 〔名詞・古語〕letter of resignation")));
}

TEST_F(OfflineLookupTest, InflectedWordShowsTheEntryOfItsDictionaryForm) {
    lookUp(QStringLiteral("国語辞書"), QStringLiteral("読んだ"));
    EXPECT_TRUE(host.wbBrowser.bodyHtml.startsWith(headwordBox(QStringLiteral("読む【よむ】"))))
        << host.wbBrowser.bodyHtml.toStdString();
}

TEST_F(OfflineLookupTest, WordWithoutEntrySaysSo) {
    lookUp(QStringLiteral("国語辞書"), QStringLiteral("ぬえぬえぬえ"));
    EXPECT_EQ(host.wbBrowser.bodyHtml,
              QStringLiteral("「ぬえぬえぬえ」に一致する言葉は見つかりませんでした。"));
}

TEST_F(OfflineLookupTest, SentenceShowsItsContentWordsInOrderAsLinks) {
    lookUp(QStringLiteral("国語辞書"), QStringLiteral("猫が水を飲んでいる。"));
    const QString sentence = host.wbBrowser.bodyHtml;
    EXPECT_TRUE(sentence.startsWith(headwordBox(QStringLiteral("猫が水を飲んでいる。"))))
        << sentence.toStdString();
    const qsizetype cat = sentence.indexOf(QStringLiteral(">猫</a>：cat"));
    const qsizetype water = sentence.indexOf(QStringLiteral(">水</a>：water"));
    const qsizetype drink = sentence.indexOf(QStringLiteral(">飲む</a>：to drink"));
    EXPECT_TRUE(cat > 0 && cat < water && water < drink) << sentence.toStdString();
    // Particles and endings get no link.
    EXPECT_TRUE(linkTo(sentence, QStringLiteral("が")).isEmpty());
    EXPECT_TRUE(linkTo(sentence, QStringLiteral("いる")).isEmpty());

    EXPECT_FALSE(host.wbBrowser.clickLink(linkTo(sentence, QStringLiteral("飲む"))));
    EXPECT_TRUE(host.wbBrowser.bodyHtml.startsWith(headwordBox(QStringLiteral("飲む【のむ】"))))
        << host.wbBrowser.bodyHtml.toStdString();
}

struct LanguageCase {
    QString text;
    QString shown;
};

class OfflineLanguageTest : public OfflineLookupTest,
                            public testing::WithParamInterface<LanguageCase> {};

TEST_P(OfflineLanguageTest, NamesTheLanguageOfTheText) {
    EXPECT_EQ(lookUp(QStringLiteral("言語識別"), GetParam().text), GetParam().shown);
}

const QString kUnknown =
    QStringLiteral("判別エラー：判別不能、または入力文字が短い可能性があります");

INSTANTIATE_TEST_SUITE_P(
    Texts, OfflineLanguageTest,
    testing::Values(
        LanguageCase{QStringLiteral("The weather is lovely today and we are going for a walk."),
                     QStringLiteral("英語")},
        LanguageCase{QStringLiteral("Il fait très beau aujourd'hui, allons nous promener."),
                     QStringLiteral("フランス語")},
        LanguageCase{QStringLiteral("Heute ist das Wetter schön, wir gehen spazieren."),
                     QStringLiteral("ドイツ語")},
        LanguageCase{QStringLiteral("Hoy hace muy buen tiempo, vamos a dar un paseo."),
                     QStringLiteral("スペイン語")},
        LanguageCase{QStringLiteral("Oggi il tempo è bellissimo, andiamo a fare una passeggiata."),
                     QStringLiteral("イタリア語")},
        LanguageCase{QStringLiteral("Сегодня прекрасная погода, пойдём гулять."),
                     QStringLiteral("ロシア語")},
        LanguageCase{QStringLiteral("Hôm nay trời đẹp quá, chúng ta đi dạo nhé."),
                     QStringLiteral("ベトナム語")},
        LanguageCase{QStringLiteral("Dnes je pekné počasie, poďme sa prejsť."),
                     QStringLiteral("スロバキア語")},
        LanguageCase{QStringLiteral("今日はとても良い天気なので散歩に行きましょう。"),
                     QStringLiteral("日本語")},
        LanguageCase{QStringLiteral("今天天气很好，我们去散步吧。"), QStringLiteral("中国語")},
        LanguageCase{QStringLiteral("오늘은 날씨가 좋으니 산책하러 갑시다."),
                     QStringLiteral("韓国語")},
        LanguageCase{QStringLiteral("วันนี้อากาศดีมาก ไปเดินเล่นกันเถอะ"), QStringLiteral("タイ語")},
        LanguageCase{QStringLiteral("Σήμερα ο καιρός είναι υπέροχος, πάμε βόλτα."),
                     QStringLiteral("ギリシャ語")},
        LanguageCase{QStringLiteral("ねこ"), QStringLiteral("日本語")},
        LanguageCase{QStringLiteral("辞書"), QStringLiteral("日本語")},
        LanguageCase{QStringLiteral("12345"), kUnknown},
        LanguageCase{QStringLiteral("!?…。、"), kUnknown},
        LanguageCase{QStringLiteral("bonjour"), kUnknown}));

TEST_F(OfflineLookupTest, EncyclopediaArticleSaysItIsOnlyOnline) {
    lookUp(QStringLiteral("Wikipedia"), QStringLiteral("東京 タワー"));
    ASSERT_EQ(host.wikiBrowser.navigations.size(), 1);
    // The page the browser is sent to, fetched as it would be.
    const auto request = host.fGetXMLHTTP();
    request->Open(QStringLiteral("GET"), host.wikiBrowser.navigations.front(), false);
    ASSERT_TRUE(request->send());
    const QString page = request->responseText();
    EXPECT_TRUE(page.contains(QStringLiteral("オフラインでは百科事典の記事を表示できません。")));
    EXPECT_TRUE(
        page.contains(QStringLiteral("<a href=\"https://ja.wikipedia.org/wiki/"
                                     "%E6%9D%B1%E4%BA%AC_%E3%82%BF%E3%83%AF%E3%83%BC\">")));
}

}  // namespace
}  // namespace mirulex::lookup
