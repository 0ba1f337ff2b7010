#include "core/service_listing.h"

std::shared_ptr<const SnapshotEntry> ServiceSnapshot::find(const std::wstring& key_name) const {
    auto found = entries_.find(key_name);
    return found == entries_.end() ? nullptr : found->second;
}
