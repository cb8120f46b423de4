// A double of the web pane's interface that records each request, or refuses it.
#pragma once

#include "platform/web/WebBrowser.h"

#include <string>
#include <vector>

struct RecordingBrowser : IWebBrowser2 {
    struct Call {
        std::u16string url;
        bool optionalsOmitted;
    };
    std::vector<Call> calls;
    HRESULT result = S_OK;
    std::string description;
    HRESULT Navigate(BSTR url, VARIANT* a, VARIANT* b, VARIANT* c, VARIANT* d) override
    {
        bool omitted = true;
        for (VARIANT* v : {a, b, c, d})
            omitted = omitted && v && v->vt == VT_ERROR && v->scode == DISP_E_PARAMNOTFOUND;
        calls.push_back({url, omitted});
        return result;
    }
    std::string ErrorDescription() const override { return description; }
};
