/*
 * Plays the main window for the lookup code: what it is told lands in public members, and what it
 * is asked is answered from them, so a test arranges the state first and reads the outcome
 * afterwards. The three browsers are members handed out by reference, so they live exactly as long
 * as the host. Service checks and openings on the desktop are only recorded; nothing is started or
 * opened.
 */
#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "lookup/http_request.h"
#include "lookup/lookup_host.h"
#include "support/fake_browser.h"

namespace mirulex::test {

// A main window made of plain members. Requests are real ones (fGetXMLHTTP) unless
// httpAvailable is false; readings come from readingProviderFactory when set. The histories
// keep every value set, so a test can see a busy state that has already ended.
class FakeLookupHost : public lookup::LookupHost {
  public:
    bool selectTab(int position) override {
        // A refused position leaves the earlier selection as it was. With two tabs, 0 and 1 are
        // accepted, -1 and 2 are not.
        if (position < 0 || position >= tabKeys.size()) {
            return false;
        }
        selectedTab = position;
        return true;
    }
    [[nodiscard]] QString selectedTabKey() const override {
        // Checked again because a test can shorten tabKeys after a tab was selected; the initial
        // -1 ends here too.
        return selectedTab < 0 || selectedTab >= tabKeys.size() ? QString() : tabKeys[selectedTab];
    }

    [[nodiscard]] QString inputText() override { return input; }
    void setInputText(const QString& text) override { input = text; }
    void setOutputText(const QString& text) override {
        output = text;
        // Tells a second write of the same text from no write, which output alone cannot show.
        ++outputWrites;
    }
    void focusInput() override { ++inputFocused; }
    void showSurface(lookup::ResultSurface shown) override { surface = shown; }

    void setCaption(const QString& text) override { captions.append(text); }
    void setBusyPointer(bool busy) override { busyPointers.push_back(busy); }
    void setBlnBusy(bool busy) override {
        blnBusy = busy;
        blnBusyHistory.push_back(busy);
    }
    void showWarning(const QString& text) override { warnings.append(text); }

    [[nodiscard]] std::unique_ptr<HttpRequest> fGetXMLHTTP() override {
        // The null pointer is returned before the count, so requestsCreated leaves out refused
        // requests.
        if (!httpAvailable) {
            return nullptr;
        }
        ++requestsCreated;
        // The qualified name is needed: a plain fGetXMLHTTP would find this member, which takes no
        // arguments.
        return mirulex::fGetXMLHTTP(requestLimits);
    }
    [[nodiscard]] std::unique_ptr<lookup::ReadingProvider> createReadingProvider() override {
        // Calling an empty std::function throws, so an unset factory gives null instead.
        return readingProviderFactory ? readingProviderFactory() : nullptr;
    }
    [[nodiscard]] host::Browser& wb() override { return wbBrowser; }
    [[nodiscard]] host::Browser& wiki() override { return wikiBrowser; }
    [[nodiscard]] host::Browser& wbE() override { return wbEBrowser; }
    [[nodiscard]] const settings::ServiceAddresses& services() const override { return addresses; }
    ServiceReach reachService(const QString& address) override {
        serviceChecks.append(address);
        // Gives the address back unchanged, with the answer the test chose in ownServiceStarts.
        return {address, ownServiceStarts};
    }
    bool openInDesktopBrowser(const QString& address) override {
        openedOnDesktop.append(address);
        return true;
    }

    [[nodiscard]] QString caption() const {
        return captions.isEmpty() ? QString() : captions.last();
    }
    // False until the first call, since back() on an empty vector is undefined.
    [[nodiscard]] bool busyPointer() const { return !busyPointers.empty() && busyPointers.back(); }

    // The addresses the routes asked to have their service running, and what they were told.
    QStringList serviceChecks;
    bool ownServiceStarts = false;
    QStringList openedOnDesktop;
    QStringList tabKeys;
    int selectedTab = -1;
    QString input;
    QString output;
    int outputWrites = 0;
    int inputFocused = 0;
    lookup::ResultSurface surface = lookup::ResultSurface::OutputPane;
    QStringList captions;
    std::vector<bool> busyPointers;
    bool blnBusy = false;
    std::vector<bool> blnBusyHistory;
    QStringList warnings;

    bool httpAvailable = true;
    // What the window takes from its Timeout setting.
    HttpLimits requestLimits;
    int requestsCreated = 0;
    std::function<std::unique_ptr<lookup::ReadingProvider>()> readingProviderFactory;

    FakeBrowser wbBrowser;
    FakeBrowser wikiBrowser;
    FakeBrowser wbEBrowser;
    settings::ServiceAddresses addresses{};
};

}  // namespace mirulex::test
