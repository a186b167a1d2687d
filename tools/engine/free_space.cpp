#include "engine/free_space.hpp"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <filesystem>

namespace tarn_cli {

std::optional<uint64_t> roomFor(const std::string& outputPath, uint64_t keptBytes, std::optional<uint64_t> freeBytes) {
    struct stat st {};
    const bool exists = ::stat(outputPath.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) return std::nullopt;
    const std::filesystem::path p(outputPath);
    const std::string where = exists ? outputPath : (p.has_parent_path() ? p.parent_path().string() : std::string("."));
    if (!freeBytes) {
        struct statvfs fs {};
        if (::statvfs(where.c_str(), &fs) != 0) return std::nullopt;
        freeBytes = static_cast<uint64_t>(fs.f_bavail) * static_cast<uint64_t>(fs.f_frsize);
    }
    const auto size = static_cast<uint64_t>(exists ? st.st_size : 0);
    return *freeBytes + (size > keptBytes ? size - keptBytes : 0);
}

}  // namespace tarn_cli
