/*
 * Maps conjugated French forms back to their infinitive and tells whether a word announces a verb
 * after it. Both answers rest on one hand-written list of verbs, which the first lookup turns into
 * a hash from form to infinitive that later lookups share. The context check goes through that
 * same lookup to recognise avoir and être, so changing the forms of those two verbs changes both
 * functions.
 */
#include "offline/french_verbs.h"

#include <QHash>
#include <QSet>
#include <QStringList>

namespace mirulex::service::offline {
namespace {

struct Verb {
    const char* infinitive;
    // Lowercase and parted by exactly one space: the split keeps empty parts, so a doubled space
    // would make the empty string a form of this verb. A list that runs over two literals needs
    // the space at the end of the first, or "sera" and "serons" would fuse into "seraserons".
    const char* forms;  // present, past participle, frequent imperfect and future forms
};

constexpr Verb kVerbs[] = {
    {"être",
     "suis es est sommes êtes sont été étais était étions étiez étaient serai sera "
     "serons seront"},
    {"avoir", "ai as a avons avez ont eu avais avait avions aviez avaient aurai aura auront"},
    {"aller", "vais vas va allons allez vont allé allée allés allées irai ira iront"},
    {"faire", "fais fait faisons faites font faisait ferai fera feront"},
    {"pouvoir", "peux peut pouvons pouvez peuvent pu pouvait pourrai pourra"},
    {"vouloir", "veux veut voulons voulez veulent voulu voulait voudrais voudrait"},
    {"devoir", "dois doit devons devez doivent dû due devait devrai devra"},
    {"savoir", "sais sait savons savez savent su savait saurai saura"},
    {"venir", "viens vient venons venez viennent venu venue venus venait viendrai viendra"},
    {"prendre", "prends prend prenons prenez prennent pris prise prenait prendrai prendra"},
    {"voir", "vois voit voyons voyez voient vu vue voyait verrai verra"},
    {"dire", "dis dit disons dites disent disait dirai dira"},
    {"mettre", "mets met mettons mettez mettent mis mise mettait"},
    {"connaître", "connais connaît connaissons connaissez connaissent connu connaissait"},
    {"boire", "bois boit buvons buvez boivent bu buvait"},
    {"écrire", "écris écrit écrivons écrivez écrivent écrivait"},
    {"lire", "lis lit lisons lisez lisent lu lisait"},
    {"partir", "pars part partons partez partent parti partie partait"},
    {"sortir", "sors sort sortons sortez sortent sorti sortie sortait"},
    {"dormir", "dors dort dormons dormez dorment dormi dormait"},
    {"tenir", "tiens tient tenons tenez tiennent tenu tenait"},
    {"comprendre", "comprends comprend comprenons comprenez comprennent compris comprenait"},
    {"apprendre", "apprends apprend apprenons apprenez apprennent appris apprenait"},
    {"vivre", "vis vit vivons vivez vivent vécu vivait"},
    {"mourir", "meurs meurt mourons mourez meurent mort morte"},
    {"ouvrir", "ouvre ouvres ouvrons ouvrez ouvrent ouvert ouverte"},
    {"recevoir", "reçois reçoit recevons recevez reçoivent reçu"},
    {"croire", "crois croit croyons croyez croient cru"},
    {"courir", "cours court courons courez courent couru"},
    {"attendre", "attends attend attendons attendez attendent attendu"},
    {"vendre", "vends vend vendons vendez vendent vendu"},
    {"répondre", "réponds répond répondons répondez répondent répondu"},
    {"entendre", "entends entend entendons entendez entendent entendu"},
    {"perdre", "perds perd perdons perdez perdent perdu"},
    {"finir", "finis finit finissons finissez finissent fini finie"},
    {"choisir", "choisis choisit choisissons choisissez choisissent choisi"},
};

}  // namespace

QString frenchInfinitive(const QString& form) {
    static const QHash<QString, QString> infinitives = [] {
        QHash<QString, QString> table;
        for (const Verb& verb : kVerbs) {
            const QString infinitive = QString::fromUtf8(verb.infinitive);
            for (const QString& one : QString::fromUtf8(verb.forms).split(u' ')) {
                // A form listed under two verbs would keep only the later one, since insert
                // replaces the value. The infinitive itself is no key: "aller" finds nothing.
                table.insert(one, infinitive);
            }
        }
        return table;
    }();
    // The keys are lowercase, so "Vont" is found as "vont"; accents must match, "du" is not "dû".
    // A miss gives a default QString, which is empty.
    return infinitives.value(form.toLower());
}

bool isFrenchVerbContext(const QString& word) {
    static const QSet<QString> subjects{QStringLiteral("je"),   QStringLiteral("j"),
                                        QStringLiteral("tu"),   QStringLiteral("il"),
                                        QStringLiteral("elle"), QStringLiteral("on"),
                                        QStringLiteral("nous"), QStringLiteral("vous"),
                                        QStringLiteral("ils"),  QStringLiteral("elles")};
    QString key = word.toLower();
    // The elided pronoun may come with its straight or curly apostrophe: "J'" becomes "j", which
    // is in the set. A whole "j'ai" becomes "jai" and matches nothing.
    key.remove(u'\'').remove(u'’');
    const QString infinitive = frenchInfinitive(key);
    // "ont" passes through avoir, while "vont" gives aller and does not count.
    return subjects.contains(key) || infinitive == u"avoir" || infinitive == u"être";
}

}  // namespace mirulex::service::offline
