#include "lookup/translation_route.h"

#include <QEventLoop>
#include <QTimer>
#include <QUrl>

#include "core/app_identity.h"
#include "core/input_hold.h"
#include "lookup/ansi_code_page.h"
#include "lookup/html_text.h"
#include "lookup/url_encode.h"

namespace mirulex::lookup {

namespace {

constexpr QStringView kResultMarker = u"name=\"after\"";
// How often the wait looks at wbE's busy state between its events.
constexpr std::chrono::milliseconds kBusyCheck{10};

// The escaped result text of a translation page: after the first marker, past the end of its
// tag, up to the next tag. None when the page has no marker or the text is not closed.
std::optional<QString> scrapeResult(const QString& page) {
    const qsizetype marker = page.indexOf(kResultMarker);
    if (marker < 0) {
        return std::nullopt;
    }
    const qsizetype start = marker + kResultMarker.size();
    const qsizetype next = page.indexOf(kResultMarker, start);
    QStringView piece = QStringView(page).mid(start, next < 0 ? -1 : next - start);
    if (const qsizetype tagEnd = piece.indexOf(u'>'); tagEnd >= 0) {
        piece = piece.mid(tagEnd + 1);
    }
    const qsizetype textEnd = piece.indexOf(u'<');
    if (textEnd < 0) {
        return std::nullopt;
    }
    return piece.left(textEnd).toString();
}

}  // namespace

QString englishPageAddress(const QString& base) {
    return base + QStringLiteral("/world/english/");
}

WebTranslationRoute::WebTranslationRoute(LookupHost& host, QObject* parent)
    : QObject(parent), host_(host) {
    connect(&host_.wbE(), &host::Browser::DocumentComplete, this,
            &WebTranslationRoute::onDocumentComplete);
    connect(&host_.wbE(), &host::Browser::ProgressChange, this,
            &WebTranslationRoute::onProgressChange);
    // The cancel flag is read back right after the signal returns.
    connect(&host_.wbE(), &host::Browser::BeforeNavigate2, this,
            &WebTranslationRoute::onBeforeNavigate2, Qt::DirectConnection);
}

void WebTranslationRoute::sTranslatePage(HttpRequest& request, QStringView prefix,
                                         const QString& text) {
    request.Open(QStringLiteral("GET"),
                 host_.services().translation + prefix.toString() + fUrlEncode(text), false);
    if (!request.send()) {
        return;
    }
    if (const auto result = scrapeResult(fUTF8ToString(request.responseBody()))) {
        host_.setOutputText(fUnescapeResult(*result));
    }
}

void WebTranslationRoute::sTranslateEnglish(HttpRequest& request, const QString& text,
                                            EnglishDirection direction) {
    if (direction == EnglishDirection::ChooseFromText) {
        sTranslateEnglish(request, text,
                          fIsJapanese(host_.inputText()) ? EnglishDirection::JapaneseToEnglish
                                                         : EnglishDirection::EnglishToJapanese);
        return;
    }
    if (fAnsiByteLen(text) <= kLongTextThreshold) {
        sTranslatePage(request,
                       direction == EnglishDirection::JapaneseToEnglish ? kPrefixJAEN : kPrefixENJA,
                       text);
        return;
    }
    if (!host_.wbE().hasEngine()) {
        postForm(request, text, direction);
        return;
    }
    translateInBrowser(text, direction);
}

void WebTranslationRoute::postForm(HttpRequest& request, const QString& text,
                                   EnglishDirection direction) {
    // The fields in the order of the page's form: the text box, then the button pressed.
    const QString pair = direction == EnglishDirection::JapaneseToEnglish ? QStringLiteral("JAEN")
                                                                          : QStringLiteral("ENJA");
    request.Open(QStringLiteral("POST"), englishPageAddress(host_.services().translation), false);
    request.setRequestHeader(QStringLiteral("Content-Type"),
                             QStringLiteral("application/x-www-form-urlencoded"));
    if (!request.send(
            (QStringLiteral("before=") + formFieldEncode(text) + QStringLiteral("&wb_lp=") + pair)
                .toLatin1())) {
        return;
    }
    if (const auto result = elementTextById(request.responseText(), u"after")) {
        host_.setOutputText(*result);
    }
    host_.focusInput();
}

void WebTranslationRoute::translateInBrowser(const QString& text, EnglishDirection direction) {
    host::Browser& wbE = host_.wbE();
    const LookupHost::ServiceReach englishPage =
        host_.reachService(englishPageAddress(host_.services().translation));
    // A service started just now was down when wbE last loaded the page.
    if (englishPage.started || wbE.LocationURL() != englishPage.address) {
        wbE.Navigate2(englishPage.address);
    }
    // A page that is not the translation address's own (another site answered, or it sent the
    // browser elsewhere) never gets the text.
    if (!waitWhileBusy() || !isSameOrigin(wbE.LocationURL(), englishPage.address)) {
        return;
    }
    formPage_ = englishPage.address;
    blnWebTranslating_ = true;
    wbE.setVisible(false);
    // A page that can't be filled ends the lookup here; the flag then stays set until wbE's next
    // document, which clears it and navigates back.
    if (!wbE.setInnerTextByName(QStringLiteral("before"), text) ||
        !wbE.clickById(direction == EnglishDirection::JapaneseToEnglish
                           ? QStringLiteral("jp-to-en")
                           : QStringLiteral("en-to-jp"))) {
        return;
    }
    wbE.setVisible(true);
}

bool WebTranslationRoute::waitWhileBusy() {
    host::Browser& wbE = host_.wbE();
    if (!wbE.Busy()) {
        return true;
    }
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&wbE, &loop] {
        if (!wbE.Busy()) {
            loop.quit();
        }
    });
    check.start(kBusyCheck);
    QTimer::singleShot(std::chrono::seconds(host_.services().timeoutSeconds), &loop,
                       &QEventLoop::quit);
    // As during a web request: timers, painting and the engine go on, user input waits.
    return waitHoldingInput(loop) && !wbE.Busy();
}

void WebTranslationRoute::onDocumentComplete(const QString& url) {
    if (url == u"about:blank" || url == u"javascript:\"\"") {
        return;
    }
    if (blnWebTranslating_) {
        host::Browser& wbE = host_.wbE();
        if (const auto result = wbE.innerTextById(QStringLiteral("after"))) {
            host_.setOutputText(*result);
        }
        blnWebTranslating_ = false;
        wbE.setVisible(false);
        wbE.Navigate2(host_.reachService(englishPageAddress(host_.services().translation)).address);
        wbE.setVisible(true);
        host_.setCaption(kAppTitle);
    }
    host_.focusInput();
}

void WebTranslationRoute::onBeforeNavigate2(const QString& url, bool* cancel) {
    if (blnWebTranslating_ && !isSameOrigin(url, formPage_)) {
        *cancel = true;
    }
}

void WebTranslationRoute::onProgressChange() {
    if (blnWebTranslating_) {
        host_.setCaption(busyCaption());
    }
}

}  // namespace mirulex::lookup
