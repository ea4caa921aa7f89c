#pragma once

#include <QString>
#include <cstdio>

#include "engines/engine_http.h"

namespace mirulex::service::engines {

enum class EngineKind { none, deepl, libreTranslate };

// Section [Engine] of setting.ini: which machine-translation engine answers the translation
// pages, where, and with which key. No engine: the offline dictionaries answer.
struct EngineSettings {
    EngineKind kind = EngineKind::none;
    QString address;  // the API's base address; empty: the engine's usual one
    QString key;
    bool keyReadableByOthers = false;  // the file holding the key is world-readable
    // Within the program's `Timeout` of section [Services], which it reads the same way.
    EngineTimeouts timeouts;
};

// Reads `path`; a missing file or section means no engine. An unknown Kind is reported on
// `warnings` and means no engine, so a typo never sends text anywhere unexpected.
[[nodiscard]] EngineSettings readEngineSettings(const QString& path, std::FILE* warnings);

// $XDG_CONFIG_HOME/mirulex/setting.ini
[[nodiscard]] QString defaultSettingsPath();

}  // namespace mirulex::service::engines
