#include "text/counted_noun.h"

std::wstring counted(std::size_t count, std::wstring_view one, std::wstring_view many) {
    return std::to_wstring(count) + L" " + std::wstring(count == 1 ? one : many);
}

std::wstring grouped_number(std::size_t number) {
    const std::wstring digits = std::to_wstring(number);
    std::wstring text;
    for (size_t index = 0; index < digits.size(); ++index) {
        if (index > 0 && (digits.size() - index) % 3 == 0)
            text += L',';
        text += digits[index];
    }
    return text;
}
