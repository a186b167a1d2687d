// The page of tarn serve (HTML, scripts, styles and the chart library),
// embedded in the binary at build time.
#pragma once

#include <span>
#include <string_view>

namespace tarn_web {

struct PageAsset {
    std::string_view name;  // "index.html", "app.js", ...
    std::string_view contentType;
    std::string_view bytes;
};

std::span<const PageAsset> pageAssets();

}  // namespace tarn_web
