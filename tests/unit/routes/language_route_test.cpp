/*
 * Checks how an answer of the language service becomes the name shown to the user, first the
 * parsing alone, then the whole route. The table feeds raw answer texts to languageNameFromAnswer
 * and compares its optional result. The two route tests give a fake host the address of a service
 * before they take a request object from it, then look at what reached the output: a name from a
 * running local service, or no write at all when the port refuses the connection.
 */
#include "lookup/language_route.h"

#include <gtest/gtest.h>

#include "support/closed_port.h"
#include "support/fake_lookup_host.h"
#include "support/local_service.h"

namespace mirulex::lookup {
namespace {

struct AnswerCase {
    const char* name;
    QString answer;
    // No value means that no name could be cut out of the answer, which is a different result from
    // an empty name and from the failure text.
    std::optional<QString> shown;
};

class LanguageAnswerTest : public testing::TestWithParam<AnswerCase> {};

TEST_P(LanguageAnswerTest, ShowsTheNameOfTheAnswer) {
    EXPECT_EQ(languageNameFromAnswer(GetParam().answer), GetParam().shown);
}

// The offset traced: the field name takes nine characters, and quote, colon and quote bring the
// count to twelve, so the name starts at the E of English. With a space after the colon, the
// character at offset twelve is the opening quote itself, and the name ends before it began.
INSTANTIATE_TEST_SUITE_P(
    Answers, LanguageAnswerTest,
    testing::Values(
        AnswerCase{"CapitalInitial", QStringLiteral(R"({"language":{"full-name":"English"}})"),
                   QStringLiteral("英語")},
        AnswerCase{"AllCapitals", QStringLiteral(R"({"full-name":"ENGLISH","code":"en"})"),
                   QStringLiteral("英語")},
        AnswerCase{"LowerCaseName", QStringLiteral(R"({"full-name":"albanian"})"),
                   QStringLiteral("アルバニア語")},
        AnswerCase{"LastRow", QStringLiteral(R"({"full-name":"Welsh"})"),
                   QStringLiteral("ウェルシュ語")},
        AnswerCase{"VietnameseIsTheLanguage", QStringLiteral(R"({"full-name":"Vietnamese"})"),
                   QStringLiteral("ベトナム語")},
        AnswerCase{"UnknownNameAsReceived", QStringLiteral(R"({"full-name":"Klingon"})"),
                   QStringLiteral("Klingon")},
        AnswerCase{"PaddedValueTrimmed", QStringLiteral(R"({"full-name":"  French  "})"),
                   QStringLiteral("フランス語")},
        AnswerCase{"OnlySpacesTrimmed", QStringLiteral("{\"full-name\":\"\tFrench\"}"),
                   QStringLiteral("\tFrench")},
        // The value starts twelve characters after the field, whatever those three are.
        AnswerCase{"FixedOffsetAfterField", QStringLiteral(R"(full-nameXYZGerman")"),
                   QStringLiteral("ドイツ語")},
        AnswerCase{"SpaceBeforeQuoteGivesEmptyName", QStringLiteral(R"({"full-name": "English"})"),
                   QString()},
        AnswerCase{"NoField", QStringLiteral(R"({"error":"too short"})"),
                   kLanguageIdentificationFailure},
        AnswerCase{"FieldIsCaseSensitive", QStringLiteral(R"({"Full-Name":"English"})"),
                   kLanguageIdentificationFailure},
        AnswerCase{"EmptyAnswer", QString(), kLanguageIdentificationFailure},
        AnswerCase{"NoClosingQuote", QStringLiteral(R"({"full-name":"English)"), std::nullopt}),
    [](const testing::TestParamInfo<AnswerCase>& test) { return test.param.name; });

TEST(LanguageRouteTest, NamesTheLanguageTheServiceDetects) {
    const test::LocalService service;
    test::FakeLookupHost host;
    host.addresses.languageIdentification = service.baseUrl();
    const auto request = host.fGetXMLHTTP();

    runLanguageRoute(host, *request, QStringLiteral("これは日本語の文です"));

    EXPECT_EQ(host.output, QStringLiteral("日本語"));
}

TEST(LanguageRouteTest, NetworkFailureLeavesTheOutputPaneAlone) {
    test::FakeLookupHost host;
    const test::ClosedPort closed;
    host.addresses.languageIdentification = closed.url();
    const auto request = host.fGetXMLHTTP();

    runLanguageRoute(host, *request, QStringLiteral("hello"));

    // The number of writes is checked because an empty output would not tell an untouched pane
    // from one written with an empty text.
    EXPECT_EQ(host.outputWrites, 0);
}

}  // namespace
}  // namespace mirulex::lookup
