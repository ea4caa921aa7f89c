#pragma once

#include <QString>

namespace mirulex::commands {

// The read-me file and the updater beside the executable, opened by menu::kReadMe and
// menu::kUpdater. Without a read-me beside it, an installed copy opens the README in its documents
// folder.
[[nodiscard]] QString readMePath(const QString& applicationFolder);
[[nodiscard]] QString updaterPath(const QString& applicationFolder);

// Which of the two launch entries the options menu enables when it opens.
struct LaunchEntries {
    bool readMe = false;
    bool updater = false;

    friend bool operator==(const LaunchEntries&, const LaunchEntries&) = default;
};

[[nodiscard]] LaunchEntries availableLaunchEntries(const QString& applicationFolder);

}  // namespace mirulex::commands
