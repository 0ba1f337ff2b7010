#include "core/service_listing.h"

#include "text/unicode_text.h"

#include <algorithm>

namespace {

bool is_ascii(std::wstring_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](wchar_t c) { return static_cast<std::uint32_t>(c) < 0x80u; });
}

// Fills search_text (reused across services) with the lower-cased joined fields.
void build_search_text(std::wstring& search_text, std::wstring_view key_name,
                       const ServiceValues& values) {
    search_text.clear();
    search_text.append(key_name);
    search_text += L' ';
    search_text += values.display;
    search_text += L' ';
    search_text += values.description;
    search_text += L' ';
    search_text += values.image;
    if (is_ascii(search_text)) {
        // Full lower-casing maps ASCII exactly so; this spares an allocation per service.
        for (wchar_t& c : search_text) {
            if (c >= L'A' && c <= L'Z')
                c = static_cast<wchar_t>(c + 32);
        }
    } else {
        search_text = to_lower_full(search_text);
    }
}

} // namespace

bool service_matches(std::wstring_view query, std::wstring_view key_name,
                     const ServiceValues& values, std::wstring& search_text) {
    if (query.empty())
        return true;
    build_search_text(search_text, key_name, values);
    return search_text.find(query) != std::wstring::npos;
}

ServiceMatch service_match(std::wstring_view key_name, ServiceValues values) {
    return ServiceMatch{std::wstring(key_name),        std::move(values.display),
                        std::move(values.start),       std::move(values.image),
                        std::move(values.description), std::move(values.delayed_autostart),
                        std::move(values.type),        std::move(values.object_name)};
}

std::shared_ptr<const SnapshotEntry> ServiceSnapshot::find(const std::wstring& key_name) const {
    auto found = entries_.find(key_name);
    return found == entries_.end() ? nullptr : found->second;
}
