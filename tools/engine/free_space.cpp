#include "engine/free_space.hpp"

#include <filesystem>

#include "common/utf8_path.hpp"

namespace tarn_engine {

std::optional<uint64_t> roomFor(const std::string& outputPath, uint64_t keptBytes, std::optional<uint64_t> freeBytes) {
    namespace fs = std::filesystem;
    std::error_code ec;  // a missing file is no error: it has no size yet
    const fs::path p = tarn_tools::utf8Path(outputPath);
    const fs::file_status status = fs::status(p, ec);
    ec.clear();
    const bool exists = fs::exists(status);
    if (exists && !fs::is_regular_file(status)) return std::nullopt;
    const fs::path where = exists ? p : (p.has_parent_path() ? p.parent_path() : fs::path("."));
    if (!freeBytes) {
        // What an unprivileged process may write (statvfs's f_bavail,
        // GetDiskFreeSpaceExW's caller figure).
        const fs::space_info space = fs::space(where, ec);
        if (ec) return std::nullopt;
        freeBytes = static_cast<uint64_t>(space.available);
    }
    const uint64_t size = exists ? fs::file_size(p, ec) : 0;
    if (ec) return std::nullopt;
    return *freeBytes + (size > keptBytes ? size - keptBytes : 0);
}

}  // namespace tarn_engine
