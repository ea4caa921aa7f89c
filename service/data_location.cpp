#include "data_location.h"

#include <filesystem>

namespace mirulex::service {

QString defaultDataFile() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path data =
        executable.parent_path() / MIRULEX_DATA_FROM_LIBEXEC / "demo_vocabulary.json";
    return QString::fromStdString(data.lexically_normal().string());
}

}  // namespace mirulex::service
