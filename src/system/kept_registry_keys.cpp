#include "system/kept_registry_keys.h"

#include "system/registry_access.h"
#include "system/system_error.h"
#include "text/registry_name.h"

unique_hkey KeptRegistryKeys::open(HKEY root, std::wstring_view subkey) {
    {
        const std::lock_guard lock(mutex_);
        ++opens_;
    }
    return open_registry_key(root, subkey, KEY_QUERY_VALUE);
}

KeptRegistryKeys::SharedKey KeptRegistryKeys::kept(HKEY root, std::wstring_view subkey) {
    std::pair<HKEY, std::wstring> name{root, registry_name_key(subkey)};
    {
        const std::lock_guard lock(mutex_);
        if (holds_ == 0)
            return nullptr;
        if (const auto found = keys_.find(name); found != keys_.end())
            return found->second;
    }
    // Opened outside the lock: another thread's reads need not wait for it.
    // Two threads opening one key at once keep the first one stored.
    SharedKey opened = std::make_shared<const unique_hkey>(open(root, subkey));
    const std::lock_guard lock(mutex_);
    if (holds_ == 0)
        return opened; // the command ended meanwhile: this read keeps it alone
    return keys_.emplace(std::move(name), std::move(opened)).first->second;
}

void KeptRegistryKeys::forget(HKEY root, std::wstring_view subkey) {
    SharedKey released; // closed outside the lock, once no read uses it
    const std::lock_guard lock(mutex_);
    if (const auto found = keys_.find({root, registry_name_key(subkey)}); found != keys_.end()) {
        released = std::move(found->second);
        keys_.erase(found);
    }
}

std::optional<StoredValue> KeptRegistryKeys::read_value(HKEY root, std::wstring_view subkey,
                                                        std::wstring_view name) {
    if (const SharedKey key = kept(root, subkey)) {
        try {
            return raw_value_of_open_key(key->get(), name);
        } catch (const SystemError&) {
            forget(root, subkey); // gone or changed meanwhile: asked again by its path
        }
    }
    return raw_value_of_open_key(open(root, subkey).get(), name);
}

std::optional<std::vector<NamedRawValue>>
KeptRegistryKeys::values_if_readable(HKEY root, std::wstring_view subkey) {
    SharedKey key;
    try {
        key = kept(root, subkey);
    } catch (const SystemError&) {
        return std::nullopt; // a key that cannot be opened: nothing to read
    }
    if (key) {
        try {
            return raw_values_of_open_key(key->get());
        } catch (const SystemError&) {
            forget(root, subkey); // asked again by its path
        }
    }
    unique_hkey opened;
    try {
        opened = open(root, subkey);
    } catch (const SystemError&) {
        return std::nullopt;
    }
    return raw_values_of_open_key(opened.get());
}

std::size_t KeptRegistryKeys::opens() const {
    const std::lock_guard lock(mutex_);
    return opens_;
}

void KeptRegistryKeys::begin_hold() {
    const std::lock_guard lock(mutex_);
    ++holds_;
}

void KeptRegistryKeys::end_hold() {
    std::map<std::pair<HKEY, std::wstring>, SharedKey> released;
    {
        const std::lock_guard lock(mutex_);
        if (--holds_ == 0)
            released.swap(keys_);
    }
    // Closed here, outside the lock.
}
