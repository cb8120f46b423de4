// An answer sheet held in plain maps, starting as the window opens: each field with the
// catalogue's initial text (which CatalogueTest checks against the quoted table), no option
// checked.
#pragma once

#include "valuation/AnswerSheet.h"
#include "valuation/QuestionCatalogue.h"

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace vexilda {

class MapSheet : public AnswerSheet {
public:
    MapSheet()
    {
        for (const NumberField* field : QuestionCatalogue::Fields())
            fields_[std::string(field->Name)] = std::string(field->InitialText);
    }

    MapSheet& Set(const std::string& field, std::string text)
    {
        fields_[field] = std::move(text);
        return *this;
    }
    MapSheet& Check(const std::string& option)
    {
        checked_.insert(option);
        return *this;
    }

    std::string FieldText(std::string_view field) const override
    {
        read_.insert(std::string(field));
        return fields_.at(std::string(field));
    }
    bool IsChecked(std::string_view option) const override
    {
        read_.insert(std::string(option));
        return checked_.count(std::string(option)) > 0;
    }

    // Every name the valuation asked about.
    const std::set<std::string>& Read() const { return read_; }

private:
    std::map<std::string, std::string> fields_;
    std::set<std::string> checked_;
    mutable std::set<std::string> read_;
};

} // namespace vexilda
