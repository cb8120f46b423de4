// The browser's interface as the program drives it: IWebBrowser2 with its one operation Navigate,
// and the COM types it takes. Shared by the pane's control and the engine modules behind it.
#pragma once

#include "platform/Windows.h"

#include <cstdint>
#include <string>

using VARTYPE = std::uint16_t;
using BSTR = const char16_t*;
inline constexpr VARTYPE VT_ERROR = 10;
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = static_cast<HRESULT>(0x80020004);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
inline constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005);

struct VARIANT {
    VARTYPE vt = 0;
    HRESULT scode = 0;
};

// A VARIANT that stands for an omitted optional argument.
inline VARIANT EmptyParam() { return {VT_ERROR, DISP_E_PARAMNOTFOUND}; }

inline bool Failed(HRESULT hr) { return hr < 0; }

class IWebBrowser2 {
public:
    virtual ~IWebBrowser2() = default;
    // Asks the browser to show the page; returns once the request is taken.
    virtual HRESULT Navigate(BSTR url, VARIANT* flags, VARIANT* targetFrameName, VARIANT* postData,
                             VARIANT* headers) = 0;
    // The browser's own description of its last failure, if it gave one.
    virtual std::string ErrorDescription() const { return {}; }
};
