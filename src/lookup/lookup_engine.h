#pragma once

#include <QObject>
#include <QString>

#include "lookup/dictionary_route.h"
#include "lookup/lookup_host.h"
#include "lookup/translation_route.h"

namespace mirulex::lookup {

// sTranslate: turns a tab position or a mode key into one lookup of the input pane's text.
class LookupEngine : public QObject {
    Q_OBJECT
  public:
    explicit LookupEngine(LookupHost& host, QObject* parent = nullptr);

    // lngIndex >= 0: the tab at that position (strKey receives its key); negative: strKey.
    void sTranslate(int lngIndex, QString& strKey);

    [[nodiscard]] bool blnWebTranslating() const { return translation_.blnWebTranslating(); }

  private:
    void runRoute(const QString& key, HttpRequest& request, const QString& text);

    LookupHost& host_;
    WebTranslationRoute translation_;
    DictionaryRoute dictionary_;
};

}  // namespace mirulex::lookup
