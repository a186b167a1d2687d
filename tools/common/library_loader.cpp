/*
 * Loads a shared library and looks up two functions in it, with one branch for Windows and one for
 * dlopen systems. Both pointers are set once construction succeeds, and they must not be called
 * after the object is destroyed, because the destructor unloads the code behind them.
 */
#include "common/library_loader.hpp"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace tarn_tools {

#if defined(_WIN32)

namespace {
// 32-bit stdcall exports carry decorated names; 64-bit ones plain names.
#if defined(_WIN64)
constexpr const char* kTimecalcName = "timecalc";
constexpr const char* kAddName = "Add";
#else
// The number after @ is the size of the arguments in bytes, so a changed parameter list changes
// the name to look up.
constexpr const char* kTimecalcName = "_timecalc@220";
constexpr const char* kAddName = "_Add@8";
#endif
}  // namespace

TarnLibrary::TarnLibrary(const std::string& path) {
    HMODULE module = ::LoadLibraryA(path.c_str());
    if (module == nullptr) throw std::runtime_error("cannot load " + path + " (error " + std::to_string(::GetLastError()) + ")");
    handle_ = reinterpret_cast<void*>(module);
    timecalc = reinterpret_cast<tarn_timecalc_fn>(reinterpret_cast<void*>(::GetProcAddress(module, kTimecalcName)));
    add = reinterpret_cast<tarn_add_fn>(reinterpret_cast<void*>(::GetProcAddress(module, kAddName)));
    // A constructor that throws gets no destructor call, so the library is released here first.
    if (timecalc == nullptr || add == nullptr) {
        ::FreeLibrary(module);
        throw std::runtime_error(path + " does not export " + kTimecalcName + " and " + kAddName);
    }
}

TarnLibrary::~TarnLibrary() { ::FreeLibrary(reinterpret_cast<HMODULE>(handle_)); }

#else

TarnLibrary::TarnLibrary(const std::string& path) {
    // RTLD_NOW makes an unresolved function fail here rather than at its first call; RTLD_LOCAL
    // keeps the library's symbols from being used to resolve those of libraries loaded later.
    handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) throw std::runtime_error("cannot load " + path + ": " + ::dlerror());
    timecalc = reinterpret_cast<tarn_timecalc_fn>(::dlsym(handle_, "timecalc"));
    add = reinterpret_cast<tarn_add_fn>(::dlsym(handle_, "Add"));
    if (timecalc == nullptr || add == nullptr) {
        ::dlclose(handle_);
        throw std::runtime_error(path + " does not export timecalc and Add");
    }
}

TarnLibrary::~TarnLibrary() { ::dlclose(handle_); }

#endif

}  // namespace tarn_tools
