#include "memory_services_key.h"

#include <algorithm>
#include <stdexcept>

namespace {

bool is_direct(const std::wstring& path) {
    return path.find(L'\\') == std::wstring::npos;
}

bool lies_under(const std::wstring& path, const std::wstring& key) {
    return path == key || (path.size() > key.size() && path.compare(0, key.size(), key) == 0 &&
                           path[key.size()] == L'\\');
}

std::wstring text_of(const std::map<std::wstring, MemoryServicesKey::Value>& values,
                     const std::wstring& name) {
    const auto found = values.find(name);
    if (found == values.end())
        return {};
    const std::wstring* text = std::get_if<std::wstring>(&found->second);
    return text ? *text : std::wstring();
}

std::optional<WholeNumber> number_of(const std::map<std::wstring, MemoryServicesKey::Value>& values,
                                     const std::wstring& name) {
    const auto found = values.find(name);
    if (found == values.end())
        return std::nullopt;
    const std::uint32_t* number = std::get_if<std::uint32_t>(&found->second);
    return number ? std::optional(WholeNumber::from_unsigned(*number)) : std::nullopt;
}

} // namespace

void MemoryServicesKey::set(const std::wstring& path, const std::wstring& name, Value value) {
    ++clock_;
    // Parents are made as the registry makes them; making them moves no time here.
    for (std::size_t end = path.find(L'\\'); end != std::wstring::npos;
         end = path.find(L'\\', end + 1))
        if (keys_.emplace(path.substr(0, end), Key{{}, clock_}).second &&
            is_direct(path.substr(0, end)))
            created_.push_back(path.substr(0, end));
    const auto [key, made] = keys_.emplace(path, Key{{}, clock_});
    if (made && is_direct(path))
        created_.push_back(path);
    key->second.values[name] = std::move(value);
    key->second.last_write = clock_;
}

void MemoryServicesKey::remove(const std::wstring& path) {
    ++clock_;
    std::erase_if(keys_, [&](const auto& key) { return lies_under(key.first, path); });
    std::erase(created_, path);
}

void MemoryServicesKey::walk_keys(const std::function<bool(const EnumeratedServiceKey&)>& visit) {
    for (const std::wstring& name : created_)
        if (!visit(EnumeratedServiceKey{name, keys_.at(name).last_write}))
            return;
}

std::optional<ServiceValues> MemoryServicesKey::read_values(const std::wstring& key_name) {
    reads.push_back(key_name);
    const auto key = keys_.find(key_name);
    if (key == keys_.end() || unreadable.contains(key_name))
        return std::nullopt;
    const auto& values = key->second.values;
    ServiceValues read;
    read.display = text_of(values, L"DisplayName");
    read.description = text_of(values, L"Description");
    read.image = text_of(values, L"ImagePath");
    read.start = number_of(values, L"Start");
    read.type = number_of(values, L"Type");
    read.object_name = text_of(values, L"ObjectName");
    if (read.start == WholeNumber::from_unsigned(AUTOMATIC_START))
        read.delayed_autostart = number_of(values, L"DelayedAutostart");
    return read;
}
