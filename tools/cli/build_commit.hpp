// The commit tarn was built from, as `git describe` named it at build time.
#pragma once

namespace tarn_cli {

// "abc1234", "v0.2.0-3-gabc1234-dirty", or "unknown" when built outside git.
const char* buildCommit();

}  // namespace tarn_cli
