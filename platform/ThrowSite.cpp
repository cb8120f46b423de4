#include "platform/ThrowSite.h"

#include <array>
#include <dlfcn.h>
#include <string_view>
#include <typeinfo>

// Every binary that links the layer is linked with --wrap=__cxa_throw, so each throw of the
// program's code passes here first and leaves its return address behind.
namespace {

struct Record {
    const void* object = nullptr;
    void* address = nullptr;
};

thread_local std::array<Record, 16> records;
thread_local unsigned next = 0;

} // namespace

extern "C" {
[[noreturn]] void __real___cxa_throw(void*, std::type_info*, void (*)(void*));

[[noreturn]] void __wrap___cxa_throw(void* object, std::type_info* type, void (*destroy)(void*))
{
    records[next++ % records.size()] = {object, __builtin_return_address(0)};
    __real___cxa_throw(object, type, destroy);
}
}

ThrowSite ThrowSiteOf(const std::exception& error)
{
    const void* object = dynamic_cast<const void*>(&error);
    void* address = nullptr;
    for (const Record& r : records)
        if (r.object == object)
            address = r.address;
    Dl_info info{};
    if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fname == nullptr) {
        // Raised where the hook does not reach (inside a system library): name the program.
        if (dladdr(reinterpret_cast<void*>(&ThrowSiteOf), &info) == 0 || !info.dli_fname)
            return {"unknown", 0};
        address = info.dli_fbase;
    }
    std::string_view file = info.dli_fname;
    if (const auto slash = file.rfind('/'); slash != std::string_view::npos)
        file.remove_prefix(slash + 1);
    return {std::string(file), static_cast<unsigned long>(static_cast<char*>(address) -
                                                          static_cast<char*>(info.dli_fbase))};
}
