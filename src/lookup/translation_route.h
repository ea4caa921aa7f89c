#pragma once

#include <QObject>
#include <QString>
#include <QStringView>
#include <chrono>

#include "lookup/lookup_host.h"
#include "lookup/mode_table.h"

namespace mirulex::lookup {

// Pair prefixes of the translation pages, appended to the translation service's base address.
inline constexpr QStringView kPrefixJAEN = u"/world/english/?wb_lp=JAEN&before=";
inline constexpr QStringView kPrefixENJA = u"/world/english/?wb_lp=ENJA&before=";
inline constexpr QStringView kPrefixJAFR = u"/world/french/?wb_lp=JAFR&before=";
inline constexpr QStringView kPrefixFRJA = u"/world/french/?wb_lp=FRJA&before=";
inline constexpr QStringView kPrefixJAKO = u"/world/korean/?wb_lp=JAKO&before=";
inline constexpr QStringView kPrefixKOJA = u"/world/korean/?wb_lp=KOJA&before=";
inline constexpr QStringView kPrefixJACH = u"/world/chinese/?wb_lp=JACH&before=";
inline constexpr QStringView kPrefixCHJA = u"/world/chinese/?wb_lp=CHJA&before=";

// Texts up to this many bytes in code page 932 go in the address of one GET; longer ones through
// the translation page's form in the off-screen browser wbE.
inline constexpr int kLongTextThreshold = 1000;
[[nodiscard]] QString englishPageAddress(const QString& base);

// Machine translation by the translation pages, and the event handlers of wbE.
class WebTranslationRoute : public QObject {
    Q_OBJECT
  public:
    explicit WebTranslationRoute(LookupHost& host, QObject* parent = nullptr);

    void sTranslatePage(HttpRequest& request, QStringView prefix, const QString& text);
    void sTranslateEnglish(HttpRequest& request, const QString& text, EnglishDirection direction);

    // True from the submission of a long text until wbE's next completed document is handled.
    [[nodiscard]] bool blnWebTranslating() const { return blnWebTranslating_; }

  private:
    void translateInBrowser(const QString& text, EnglishDirection direction);
    // Without a browser engine the request object posts the form the way wbE would submit it.
    void postForm(HttpRequest& request, const QString& text, EnglishDirection direction);
    // Waits for wbE's page in an event loop, so the engine goes on working; false when it is
    // still loading after the Timeout setting, which gives the long-text lookup up silently.
    [[nodiscard]] bool waitWhileBusy();
    void onDocumentComplete(const QString& url);
    void onProgressChange();
    // The text goes only to the form of the translation address, and only back to it.
    void onBeforeNavigate2(const QString& url, bool* cancel);

    LookupHost& host_;
    bool blnWebTranslating_ = false;
    // The english page as it was loaded for the lookup in progress.
    QString formPage_;
};

}  // namespace mirulex::lookup
