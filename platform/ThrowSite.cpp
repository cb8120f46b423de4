#include "platform/ThrowSite.h"

#include <array>
#include <dlfcn.h>
#include <string_view>
#include <typeinfo>

// Every binary that links the layer is linked with --wrap=__cxa_throw, so each throw of the
// program's code passes here first and leaves its place behind. A throw the hook never saw (one
// inside a system library) must not be taken for an earlier one whose exception lay at the same
// address: a record names the exception by its address and its type, is looked up newest first,
// is cleared once used, and goes when another throw's exception takes its address.
namespace {

struct Record {
    const void* object = nullptr;
    const std::type_info* type = nullptr;
    void* address = nullptr;
};

thread_local std::array<Record, 16> records;
thread_local unsigned next = 0;

} // namespace

extern "C" {
[[noreturn]] void __real___cxa_throw(void*, std::type_info*, void (*)(void*));

[[noreturn]] void __wrap___cxa_throw(void* object, std::type_info* type, void (*destroy)(void*))
{
    // An exception at this address now is this one: what was recorded there before is gone.
    for (Record& r : records)
        if (r.object == object)
            r = {};
    records[next++ % records.size()] = {object, type, __builtin_return_address(0)};
    __real___cxa_throw(object, type, destroy);
}
}

ThrowSite ThrowSiteOf(const std::exception& error)
{
    const void* object = dynamic_cast<const void*>(&error);
    void* address = nullptr;
    for (unsigned i = 1; i <= records.size() && address == nullptr; ++i) {
        Record& r = records[(next - i) % records.size()];
        if (r.object == object && r.type && *r.type == typeid(error)) {
            address = r.address;
            r = {};
        }
    }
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
