#include "system/computer_connection.h"

#include "core/connection_texts.h"
#include "registry_data/errors.h"
#include "system/system_error.h"

namespace {

[[noreturn]] void refuse(const std::wstring& name, ConnectionPart part, DWORD code) {
    throw AppError(connection_failure_text(name, part, code, describe_system_error(code)));
}

unique_hkey connect_root(const std::wstring& unc_name, const std::wstring& name, HKEY root) {
    HKEY key = nullptr;
    const LONG status = RegConnectRegistryW(unc_name.c_str(), root, &key);
    if (status != ERROR_SUCCESS)
        refuse(name, ConnectionPart::registry, static_cast<DWORD>(status));
    return unique_hkey(key);
}

} // namespace

ComputerConnection::ComputerConnection(std::wstring_view typed_name)
    : name_(computer_name_from_typed(typed_name)) {
    if (name_.empty())
        throw ValidationError(L"Type the name or address of a computer.");
    const std::wstring unc_name = L"\\\\" + name_;
    local_machine_ = connect_root(unc_name, name_, HKEY_LOCAL_MACHINE);
    users_ = connect_root(unc_name, name_, HKEY_USERS);
    // Asked once now, so that a manager that cannot be reached fails the
    // connection instead of the first change.
    if (!unique_sc_handle(OpenSCManagerW(unc_name.c_str(), nullptr, SC_MANAGER_CONNECT)))
        refuse(name_, ConnectionPart::service_manager, GetLastError());
    roots_ = ComputerRoots{local_machine_.get(), users_.get(), unc_name, false};
}
