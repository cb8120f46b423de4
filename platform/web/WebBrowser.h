// The web browser control: a pane that shows a page, driven through a small IWebBrowser2.
#pragma once

#include "Forms.h"

#include <cstdint>
#include <memory>
#include <span>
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
    // Asks the control to show the page; returns once the request is taken.
    virtual HRESULT Navigate(BSTR url, VARIANT* flags, VARIANT* targetFrameName, VARIANT* postData,
                             VARIANT* headers) = 0;
    // The control's own description of its last failure, if it gave one.
    virtual std::string ErrorDescription() const { return {}; }
};

class TWebBrowser : public TWinControl {
public:
    explicit TWebBrowser(TWinControl* parent);
    ~TWebBrowser() override;
    // Creates the control, once the engine behind it has been found installed; otherwise raises
    // the error of a control class that is not registered.
    static TControl* Create(TWinControl* parent);

    // The stored state handed to the control when it is first brought up.
    void LoadControlData(std::span<const std::uint8_t> data) override;
    // Brings the control up if needed and gives its interface, held for the control's life.
    IWebBrowser2* DefaultInterface();
    // Tests put a double of the control's interface in place.
    void SetInterfaceForTesting(IWebBrowser2* browser);

private:
    class Engine;
    std::unique_ptr<Engine> engine_;
    IWebBrowser2* interface_ = nullptr;
    std::vector<std::uint8_t> controlData_;
};

// Raises EOleSysError for a failing result: the control's description without trailing full
// stops and blanks, else the system's text for the code, else "OLE error %.8x".
void OleCheck(HRESULT result, const IWebBrowser2* source);
