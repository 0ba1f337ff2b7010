#include "registry_data/errors.h"

#include "text/unicode_text.h"

namespace {

// wchar_t is UTF-16 on Windows and UTF-32 on Linux; both decode here.
std::string to_utf8(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = static_cast<char32_t>(text[i]);
        if (sizeof(wchar_t) == 2 && cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size()) {
            char32_t low = static_cast<char32_t>(text[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (cp >= 0xD800 && cp <= 0xDFFF)
            cp = 0xFFFD; // a lone surrogate has no UTF-8 form
        append_utf8(out, cp);
    }
    return out;
}

} // namespace

AppError::AppError(std::wstring message)
    : message_(std::move(message)), narrow_(to_utf8(message_)) {}

std::wstring exception_text(const std::exception& error) {
    if (const auto* app_error = dynamic_cast<const AppError*>(&error))
        return app_error->message();
    return decode_utf8_or_replace(error.what());
}

std::wstring current_exception_text(std::wstring_view unknown) {
    try {
        throw;
    } catch (const std::exception& error) {
        return exception_text(error);
    } catch (...) {
        return std::wstring(unknown);
    }
}
