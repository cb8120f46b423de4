// TextToInteger over any bytes: a success survives a round trip through its decimal form and
// does not depend on leading blanks; a failure is exactly an EConvertError quoting the text.
#include "valuation/Exception.h"
#include "valuation/Valuation.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>

using namespace vexilda;

namespace {

// The value, or none when the text is refused; anything else thrown ends the run.
std::optional<ValueType> Convert(std::string_view text)
{
    try {
        return TextToInteger(text);
    } catch (const EConvertError& error) {
        if (typeid(error) != typeid(EConvertError) ||
            error.Message() != "'" + std::string(text) + "' is not a valid integer value")
            std::abort();
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<ValueType> value = Convert(text);
    if (value) {
        const std::int64_t wide = *value;
        if (wide < INT32_MIN || wide > INT32_MAX || Convert(std::to_string(*value)) != value)
            std::abort();
    }
    if (Convert(" " + std::string(text)) != value)
        std::abort();
    return 0;
}
