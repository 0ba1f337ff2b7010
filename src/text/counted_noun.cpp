#include "text/counted_noun.h"

std::wstring counted(std::size_t count, std::wstring_view one, std::wstring_view many) {
    return std::to_wstring(count) + L" " + std::wstring(count == 1 ? one : many);
}
