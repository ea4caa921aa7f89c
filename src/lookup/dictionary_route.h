#pragma once

#include <QObject>
#include <QString>

#include "lookup/lookup_host.h"

namespace mirulex::lookup {

// The "国語辞書" route: the dictionary site's headword and first definition, shown in wb.
// Owns wb's event handlers, so links followed inside the shown entry are fetched the same way.
class DictionaryRoute : public QObject {
    Q_OBJECT
  public:
    explicit DictionaryRoute(LookupHost& host, QObject* parent = nullptr);

    void run(HttpRequest& request, const QString& text);
    void sShowDictionaryPage(HttpRequest& request, const QString& address);

  private:
    void onBeforeNavigate2(const QString& url, bool* cancel);
    void onDocumentComplete();

    LookupHost& host_;
};

[[nodiscard]] QString dictionarySearchAddress(const QString& base, const QString& text);

}  // namespace mirulex::lookup
