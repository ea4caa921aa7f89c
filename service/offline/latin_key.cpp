#include "offline/latin_key.h"

namespace mirulex::service::offline {

std::string latinKey(const QString& text) {
    QString key = text.simplified().toLower();
    // As dictd indexes its headwords: "aujourd'hui" under "aujourdhui", "week-end" under
    // "weekend".
    key.remove(u'\'');
    key.remove(u'’');
    key.remove(u'-');
    key.remove(u'‐');
    return key.toStdString();
}

}  // namespace mirulex::service::offline
