// Errors raised by the registry core. Each carries the readable message the
// window shows unchanged in its log, its "Current value:" line or a message box.
#pragma once

#include <exception>
#include <string>
#include <string_view>

class AppError : public std::exception {
  public:
    explicit AppError(std::wstring message);
    const std::wstring& message() const noexcept { return message_; }
    // UTF-8 form of the message, for std::exception users (test output).
    const char* what() const noexcept override { return narrow_.c_str(); }

  private:
    std::wstring message_;
    std::string narrow_;
};

// Input the program refuses: a bad path, a value that is not a number, ...
class ValidationError : public AppError {
  public:
    using AppError::AppError;
};

// A failure reported by the operating system, with its error number.
class SystemError : public AppError {
  public:
    SystemError(unsigned long code, std::wstring message)
        : AppError(std::move(message)), code_(code) {}
    unsigned long code() const noexcept { return code_; }

  private:
    unsigned long code_;
};

// The text a person is shown for any failure: an AppError's message, or the
// exception's what() read as UTF-8 (the standard library's and GoogleTest's
// own texts are bytes, not text in the system's code page).
std::wstring exception_text(const std::exception& error);
// Inside a catch block: exception_text of the exception being handled, or
// `unknown` for one that is no std::exception. Each front end words the
// unknown case its own way.
std::wstring current_exception_text(std::wstring_view unknown);
