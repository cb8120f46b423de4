// Error types of the program. Errors are thrown, never returned as codes.
#pragma once

#include <exception>
#include <string>

namespace vexilda {

// Base of every error the program raises, with its message; the class name shown for an error is
// that of its type.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}

    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// A text that does not convert to an integer.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

} // namespace vexilda
