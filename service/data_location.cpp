/*
 * Derives the data paths from the location of the running executable, not from the working
 * directory.
 */
#include "data_location.h"

#include <filesystem>

namespace mirulex::service {

namespace {

// The ".." steps are folded by text alone, so this works whether or not the folder exists.
std::filesystem::path dataFolder() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return (executable.parent_path() / MIRULEX_DATA_FROM_LIBEXEC).lexically_normal();
}

}  // namespace

QString defaultDataFile() {
    return QString::fromStdString((dataFolder() / "demo_vocabulary.json").string());
}

bool isInstalledCopy() {
    std::error_code error;
    return std::filesystem::is_directory(dataFolder().parent_path() / "doc" / "mirulex", error);
}

}  // namespace mirulex::service
