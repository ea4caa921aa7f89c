#pragma once

#include <QString>
#include <memory>

#include "core/settings_keys.h"
#include "host/browser.h"
#include "lookup/http_request.h"
#include "lookup/reading_provider.h"

namespace mirulex::lookup {

// Shown when no HTTP request object can be had.
inline const QString kNoRequestMessage =
    QStringLiteral("XMLHTTPオブジェクトの生成に失敗しました。");

// Shown in the output pane when a lookup's service did not answer within the time-out.
inline const QString kTimedOutMessage =
    QStringLiteral("サービスから時間内に応答がなかったため、結果を表示できません。");

// The three surfaces that share the result rectangle; each lookup shows exactly one.
enum class ResultSurface { OutputPane, Dictionary, Encyclopedia };

// What the lookup engine needs of the main window. The window implements it; tests can too.
class LookupHost {
  public:
    LookupHost() = default;
    virtual ~LookupHost() = default;
    Q_DISABLE_COPY_MOVE(LookupHost)

    // TabStrip1: false when no tab has that zero-based position.
    virtual bool selectTab(int position) = 0;
    [[nodiscard]] virtual QString selectedTabKey() const = 0;

    // WebText1(0) and WebText1(1).
    [[nodiscard]] virtual QString inputText() = 0;
    virtual void setInputText(const QString& text) = 0;
    virtual void setOutputText(const QString& text) = 0;
    virtual void focusInput() = 0;
    virtual void showSurface(ResultSurface surface) = 0;

    // The window's caption, the application-wide pointer and the shared busy flag.
    virtual void setCaption(const QString& caption) = 0;
    virtual void setBusyPointer(bool busy) = 0;
    virtual void setBlnBusy(bool busy) = 0;
    virtual void showWarning(const QString& text) = 0;

    // fGetXMLHTTP: null when no request component can be had.
    [[nodiscard]] virtual std::unique_ptr<HttpRequest> fGetXMLHTTP() = 0;
    // Null when no reading service is installed.
    [[nodiscard]] virtual std::unique_ptr<ReadingProvider> createReadingProvider() = 0;
    [[nodiscard]] virtual host::Browser& wb() = 0;
    [[nodiscard]] virtual host::Browser& wiki() = 0;
    [[nodiscard]] virtual host::Browser& wbE() = 0;
    [[nodiscard]] virtual const settings::ServiceAddresses& services() const = 0;

    // Where a browser loads a page of `address`: for the program's own local service, the port
    // where a service of our own user runs, started when nothing listened there.
    struct ServiceReach {
        QString address;
        bool started = false;
    };
    [[nodiscard]] virtual ServiceReach reachService(const QString& address) { return {address}; }
    // Opens a web address in the desktop's own browser; false when there is none to ask.
    virtual bool openInDesktopBrowser(const QString& /*address*/) { return false; }
};

}  // namespace mirulex::lookup
