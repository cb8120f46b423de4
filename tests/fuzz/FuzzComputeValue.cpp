// ComputeValue over sheets built from any bytes: seven field texts of any bytes, then any set of
// checked options. A valuation returns or throws an EConvertError that quotes one of the field
// texts; it returns when every text converts; valuing the same sheet again gives the same outcome.
#include "valuation/Exception.h"
#include "valuation/QuestionCatalogue.h"
#include "valuation/Valuation.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdlib>
#include <set>
#include <string>
#include <typeinfo>

using namespace vexilda;

namespace {

class FuzzedSheet : public AnswerSheet {
public:
    explicit FuzzedSheet(FuzzedDataProvider& input)
    {
        if (QuestionCatalogue::Fields().size() != texts_.size())
            std::abort();
        for (std::string& text : texts_)
            text = input.ConsumeRandomLengthString(64);
        for (const Caption* option : QuestionCatalogue::Options())
            if (input.ConsumeBool())
                checked_.insert(option->Name);
    }

    std::string FieldText(std::string_view field) const override
    {
        return texts_.at(IndexOf(field));
    }
    bool IsChecked(std::string_view option) const override { return checked_.count(option) > 0; }
    bool AllConvert() const
    {
        for (const std::string& text : texts_) {
            try {
                TextToInteger(text);
            } catch (const EConvertError&) {
                return false;
            }
        }
        return true;
    }
    bool QuotesAField(const std::string& message) const
    {
        for (const std::string& text : texts_)
            if (message == "'" + text + "' is not a valid integer value")
                return true;
        return false;
    }

private:
    static std::size_t IndexOf(std::string_view field)
    {
        const auto fields = QuestionCatalogue::Fields();
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (fields[i]->Name == field)
                return i;
        std::abort(); // the valuation asked for a field that does not exist
    }

    std::array<std::string, 7> texts_;
    std::set<std::string_view, std::less<>> checked_;
};

struct Outcome {
    bool converted;
    ValueType value;     // when converted
    std::string message; // when not
    bool operator==(const Outcome&) const = default;
};

Outcome Value(const FuzzedSheet& sheet)
{
    try {
        ComputeValue(sheet);
        return {true, ValueTotal, {}};
    } catch (const EConvertError& error) {
        if (typeid(error) != typeid(EConvertError) || !sheet.QuotesAField(error.Message()))
            std::abort();
        return {false, 0, error.Message()};
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const FuzzedSheet sheet(input);
    const Outcome first = Value(sheet);
    if ((!first.converted && sheet.AllConvert()) || !(Value(sheet) == first))
        std::abort();
    return 0;
}
