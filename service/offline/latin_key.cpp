/*
 * Both keys trim, collapse white space and lower-case before folding: one makes the typographic
 * apostrophe plain, the other drops four apostrophe and hyphen characters.
 */
#include "offline/latin_key.h"

namespace mirulex::service::offline {

std::string latinKey(const QString& text) {
    QString key = text.simplified().toLower();
    key.replace(u'’', u'\'');
    return key.toStdString();
}

std::string frenchKey(const QString& text) {
    QString key = text.simplified().toLower();
    for (const QChar mark : {QChar(u'\''), QChar(u'’'), QChar(u'-'), QChar(u'‐')}) {
        key.remove(mark);
    }
    return key.toStdString();
}

}  // namespace mirulex::service::offline
