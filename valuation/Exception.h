// Error types of the program. Errors are thrown, never returned as codes.
#pragma once

#include <exception>
#include <string>

namespace vexilda {

// Base of every error the program raises: a message and the class name shown for it.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}

    const std::string& Message() const noexcept { return message_; }
    virtual const char* ClassName() const noexcept { return "Exception"; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// A text that does not convert to an integer.
class EConvertError : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EConvertError"; }
};

} // namespace vexilda
