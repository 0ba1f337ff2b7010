#include "core/edit_target.h"

#include "core/change_plan.h"
#include "text/unicode_text.h"

bool names_key_of_any(const ValueTarget& target, const std::vector<ServiceMatch>& services) {
    if (target.path.empty())
        return false;
    for (const ServiceMatch& service : services)
        if (same_key(target, ValueTarget{service_key_path(service.key), L"", PathEnds::exact}))
            return true;
    return false;
}

bool EditTarget::select_row(std::optional<std::uint64_t> row) {
    if (row == row_read_)
        return false;
    row_read_ = row;
    return true;
}

const std::wstring& EditTarget::select_service(const std::wstring& key) {
    selection_path_ = service_key_path(key);
    return selection_path_;
}

ValueTarget EditTarget::target(const std::wstring& path, const std::wstring& name) const {
    const std::wstring trimmed_name = trim_white_space(name);
    if (!selection_path_.empty() && path == selection_path_)
        return ValueTarget{path, trimmed_name, PathEnds::exact};
    return ValueTarget{trim_white_space(path), trimmed_name, PathEnds::trimmed};
}
