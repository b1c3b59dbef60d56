#pragma once

#include <exception>
#include <string>

namespace ferrolin {

// Root of every failure the application throws. `message()` is the English message as the
// system words it; `what()` is the text form that logging and error sanitising read.
class Error : public std::exception {
public:
    [[nodiscard]] const std::string& message() const noexcept { return message_; }
    [[nodiscard]] const char* what() const noexcept override { return text_.c_str(); }

protected:
    Error(std::string message, std::string text)
        : message_(std::move(message))
        , text_(std::move(text))
    { }

private:
    std::string message_;
    std::string text_;
};

// A failure without a type of its own: its text form reads "Exception: <message>".
class Exception : public Error {
public:
    explicit Exception(std::string message)
        : Error(message, "Exception: " + message)
    { }
};

// An operation called in a state that does not allow it: "Bad state: <message>".
class StateError : public Error {
public:
    explicit StateError(std::string message)
        : Error(message, "Bad state: " + message)
    { }
};

// Text or JSON that cannot be read: "FormatException: <message>".
class FormatError : public Error {
public:
    explicit FormatError(std::string message)
        : Error(message, "FormatException: " + message)
    { }
};

// A caller passed a value outside what the operation accepts: "Invalid argument(s): <message>".
class ArgumentError : public Error {
public:
    explicit ArgumentError(std::string message)
        : Error(message, "Invalid argument(s): " + message)
    { }
};

// A value of the wrong type (typically a JSON value under a known key); the text is the message.
class TypeError : public Error {
public:
    explicit TypeError(std::string message)
        : Error(message, message)
    { }
};

// An asset key that the bundle does not hold: "Unable to load asset: \"<key>\".".
class AssetError : public Error {
public:
    explicit AssetError(std::string key)
        : Error("Unable to load asset: \"" + key + "\".", "Unable to load asset: \"" + key + "\".")
        , key_(std::move(key))
    { }
    [[nodiscard]] const std::string& key() const noexcept { return key_; }

private:
    std::string key_;
};

// Store-client and service exceptions whose whole message is their text form derive from this.
class MessageError : public Error {
public:
    explicit MessageError(std::string message)
        : Error(message, message)
    { }
};

// The text form of any failure: what() for std::exception, "Unknown error" otherwise.
[[nodiscard]] std::string errorText(const std::exception& error);
[[nodiscard]] std::string errorText(const std::exception_ptr& error);

}  // namespace ferrolin
