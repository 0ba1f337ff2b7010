#include "dialogs/error_text.h"

#include "registry_data/errors.h"

std::wstring error_text(const std::exception& error) {
    std::wstring text = exception_text(error);
    return text.empty() ? L"Unknown error." : text;
}
