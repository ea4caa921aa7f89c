#pragma once

#include <QWebEnginePage>

namespace mirulex::host {

// A page that can be told to show no dialog at all: while silent, JavaScript alerts vanish,
// confirmations and prompts answer cancel, a leave-page question lets the navigation go on,
// authentication and file choosers are cancelled. Certificate errors are rejected, feature
// permissions denied and new windows refused in any case, since nothing here asks the user.
// Main-frame navigations other than redirects are handed to navigationRequested before they
// happen.
class SilentPage : public QWebEnginePage {
    Q_OBJECT
  public:
    SilentPage(QWebEngineProfile* profile, QObject* parent);

    void setSilent(bool silent) { silent_ = silent; }
    // Only navigations that navigationRequested was asked about load: sub-frames and automatic
    // redirects (meta refresh, script, server) load nothing.
    void setAskedNavigationsOnly(bool only) { askedNavigationsOnly_ = only; }

  signals:
    // A handler that clears *accept stops the navigation; connect with Qt::DirectConnection.
    void navigationRequested(const QUrl& url, QWebEnginePage::NavigationType type, bool* accept);

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                            const QStringList& acceptedMimeTypes) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg,
                          const QString& defaultValue, QString* result) override;

  private:
    bool silent_ = false;
    bool askedNavigationsOnly_ = false;
};

}  // namespace mirulex::host
