/*
 * Answers the engine's questions to the user through signal handlers and overrides of
 * QWebEnginePage. Dialogs depend on silent_, which is read when the question comes, so a change
 * applies from the next one on; when it is off, they fall through to the base class. Navigations
 * take another path: the main frame's are put to navigationRequested, and the rest depend on
 * askedNavigationsOnly_ alone.
 */
#include "host/webengine/silent_page.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QWebEngineCertificateError>

namespace mirulex::host {

namespace {

// The engine asks its beforeunload question through javaScriptConfirm with this text.
bool isLeavePageQuestion(const QString& msg) {
    // The lookup uses the engine's context and source text, so the comparison also holds under a
    // translation. On a mismatch the question would count as an ordinary confirmation and be
    // answered with cancel, keeping the page open.
    return msg == QCoreApplication::translate(
                      "QWebEnginePage",
                      "Are you sure you want to leave this page? Changes that you made may not "
                      "be saved.");
}

}  // namespace

SilentPage::SilentPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent) {
    connect(this, &QWebEnginePage::authenticationRequired, this,
            [this](const QUrl&, QAuthenticator* authenticator) {
                if (silent_) {
                    *authenticator = QAuthenticator();  // a null authenticator cancels
                }
            });
    connect(this, &QWebEnginePage::proxyAuthenticationRequired, this,
            [this](const QUrl&, QAuthenticator* authenticator, const QString&) {
                if (silent_) {
                    *authenticator = QAuthenticator();
                }
            });
    connect(this, &QWebEnginePage::certificateError, this,
            [](const QWebEngineCertificateError& error) {
                // The signal hands over a const reference and rejecting is not const, hence the
                // copy; it shares its state with the original, so the engine gets the answer.
                QWebEngineCertificateError answer = error;
                answer.rejectCertificate();
            });
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, Feature feature) {
                setFeaturePermission(origin, feature, PermissionDeniedByUser);
            });
}

bool SilentPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    // A server redirect continues a navigation that was already asked about, and a frame is
    // part of its page, unless only what was asked about may load.
    if (!isMainFrame || type == NavigationTypeRedirect) {
        return !askedNavigationsOnly_;
    }
    // With no handler connected the navigation goes ahead. Handlers write through a pointer to
    // this local, so they must finish before the emit returns.
    bool accept = true;
    emit navigationRequested(url, type, &accept);
    return accept;
}

QWebEnginePage* SilentPage::createWindow(WebWindowType /*type*/) {
    return nullptr;
}

QStringList SilentPage::chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                                    const QStringList& acceptedMimeTypes) {
    if (silent_) {
        return {};
    }
    return QWebEnginePage::chooseFiles(mode, oldFiles, acceptedMimeTypes);
}

void SilentPage::javaScriptAlert(const QUrl& securityOrigin, const QString& msg) {
    if (!silent_) {
        QWebEnginePage::javaScriptAlert(securityOrigin, msg);
    }
}

bool SilentPage::javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) {
    if (silent_) {
        return isLeavePageQuestion(msg);
    }
    return QWebEnginePage::javaScriptConfirm(securityOrigin, msg);
}

// On a silent cancel *result is left untouched.
bool SilentPage::javaScriptPrompt(const QUrl& securityOrigin, const QString& msg,
                                  const QString& defaultValue, QString* result) {
    if (silent_) {
        return false;
    }
    return QWebEnginePage::javaScriptPrompt(securityOrigin, msg, defaultValue, result);
}

}  // namespace mirulex::host
