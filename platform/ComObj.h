// Errors of the component layer (the web browser control and the apartment).
#pragma once

#include "platform/Windows.h"

#include <exception>
#include <string>

// Carries an error's text, and in the derived class a result code too; a handler for EOleError
// catches both.
class EOleError : public std::exception {
public:
    explicit EOleError(std::string message) : message_(std::move(message)) {}
    // The pointer is good only while this exception object lives.
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

class EOleSysError : public EOleError {
public:
    EOleSysError(std::string message, HRESULT code) : EOleError(std::move(message)), code_(code) {}
    HRESULT ErrorCode() const noexcept { return code_; }

private:
    HRESULT code_;
};

// The literal exceeds a 32-bit int and so is unsigned, hence the cast.
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154);
