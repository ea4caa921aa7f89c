#pragma once

#include <QString>
#include <QStringView>

namespace mirulex::settings {

struct IntKey {
    QStringView name;
    int defaultValue;
};

struct StringKey {
    QStringView name;
    QStringView defaultValue;
};

// Options, placement and the lookup to run at start.
inline constexpr QStringView kDictionarySection = u"Dictionary";

inline constexpr IntKey kBoot{u"Boot", -1};
inline constexpr IntKey kWeb{u"Web", 0};
inline constexpr IntKey kActivate{u"Activate", -1};
inline constexpr IntKey kMousePos{u"MousePos", -1};
inline constexpr IntKey kFontSize{u"FontSize", 12};
inline constexpr IntKey kSplitbar{u"Splitbar", 50};
inline constexpr IntKey kTp{u"Tp", 10};
inline constexpr IntKey kEx{u"Ex", 0};
inline constexpr IntKey kHistory{u"History", -1};
inline constexpr IntKey kTrans{u"Trans", 0};
inline constexpr IntKey kTrans2{u"Trans2", 0};
inline constexpr IntKey kWinState{u"WinState", 0};
inline constexpr IntKey kX{u"X", 0};
inline constexpr IntKey kY{u"Y", 0};
inline constexpr IntKey kW{u"W", 7305};
inline constexpr IntKey kH{u"H", 3240};

// Addresses of the web services; the defaults point at the program's own local service, which
// answers from the offline dictionaries.
inline constexpr QStringView kServicesSection = u"Services";

inline constexpr StringKey kTranslationService{u"Translation", u"http://127.0.0.1:47810"};
inline constexpr StringKey kDictionaryService{u"Dictionary", u"http://127.0.0.1:47810"};
inline constexpr StringKey kLanguageIdentificationService{u"LanguageIdentification",
                                                          u"http://127.0.0.1:47810"};
inline constexpr StringKey kEncyclopediaService{u"Encyclopedia", u"http://127.0.0.1:47810"};
inline constexpr StringKey kHomePage{u"HomePage", u"http://127.0.0.1:47810/author/"};
inline constexpr IntKey kTimeout{u"Timeout", 15};  // seconds
// The program's own local service. A lookup whose address has this loopback host and port
// starts the service when nothing listens there; any other address, loopback or not, is left
// to whoever runs it. Empty: never start it.
inline constexpr StringKey kLocalService{u"LocalService", u"http://127.0.0.1:47810"};

struct ServiceAddresses {
    QString translation;
    QString dictionary;
    QString languageIdentification;
    QString encyclopedia;
    QString homePage;
    int timeoutSeconds;
    QString localService;
};

}  // namespace mirulex::settings
