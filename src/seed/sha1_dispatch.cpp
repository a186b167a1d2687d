/*
 * Maps a CPU's features to one constant kernel. The kernels are static, so the returned reference
 * stays valid and callers may keep it.
 */
#include "seed/sha1_dispatch.hpp"

#include "seed/sha1_kernels.hpp"

namespace tarn {

const Sha1Kernel& sha1KernelFor(CpuDispatch dispatch) {
    static constexpr Sha1Kernel portable{"portable", 1, sha1SeedsPortable};
#if TARN_X86
    static constexpr Sha1Kernel avx2{"avx2", kSha1Avx2Lanes, sha1SeedsAvx2};
    static constexpr Sha1Kernel shaNi{"shani", kSha1ShaNiLanes, sha1SeedsShaNi};
    // Tested before the level, so a CPU with both gets the SHA kernel.
    if (dispatch.sha) return shaNi;
    if (dispatch.level >= CpuLevel::Avx2) return avx2;
#else
    (void)dispatch;
#endif
    return portable;
}

}  // namespace tarn
