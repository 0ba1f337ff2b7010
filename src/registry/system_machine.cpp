#include "registry/system_machine.h"

#include "registry/backup_export.h"
#include "registry/errors.h"
#include "registry/raw_value.h"
#include "registry/reg_file.h"
#include "registry/reg_import.h"
#include "registry/service_control.h"
#include "registry/service_guard.h"
#include "registry/system_error.h"

#include <windows.h>

namespace {

StoredValue stored(const RawValue& value) {
    return StoredValue{static_cast<std::uint32_t>(value.type), value.bytes};
}

RawValue raw(const StoredValue& value) {
    return RawValue{static_cast<DWORD>(value.type), value.bytes};
}

std::wstring hex_data(const StoredValue& value) {
    static constexpr wchar_t DIGITS[] = L"0123456789abcdef";
    std::wstring text = L"hex(" + std::to_wstring(value.type) + L"):";
    for (size_t index = 0; index < value.bytes.size(); ++index) {
        if (index)
            text += L',';
        text += DIGITS[value.bytes[index] >> 4];
        text += DIGITS[value.bytes[index] & 0x0F];
    }
    return text;
}

// A file of this process's own in the temporary folder, removed when done.
class TemporaryRegFile {
  public:
    explicit TemporaryRegFile(const std::wstring& text) {
        wchar_t folder[MAX_PATH + 1] = {};
        if (!GetTempPathW(MAX_PATH + 1, folder))
            throw_system_error(GetLastError(), L"Could not find the temporary folder");
        wchar_t name[MAX_PATH] = {};
        if (!GetTempFileNameW(folder, L"dvr", 0, name))
            throw_system_error(GetLastError(), L"Could not create a temporary file");
        path_ = name;
        HANDLE file = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                  FILE_ATTRIBUTE_TEMPORARY, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD code = GetLastError();
            DeleteFileW(path_.c_str());
            throw_system_error(code, L"Could not write a temporary file");
        }
        const std::wstring content = L"\uFEFF" + text;
        DWORD written = 0;
        const DWORD size = static_cast<DWORD>(content.size() * sizeof(wchar_t));
        const BOOL wrote = WriteFile(file, content.data(), size, &written, nullptr);
        const DWORD code = GetLastError();
        CloseHandle(file);
        if (!wrote || written != size) {
            DeleteFileW(path_.c_str());
            throw_system_error(code, L"Could not write a temporary file");
        }
    }
    ~TemporaryRegFile() { DeleteFileW(path_.c_str()); }
    TemporaryRegFile(const TemporaryRegFile&) = delete;
    TemporaryRegFile& operator=(const TemporaryRegFile&) = delete;
    const std::wstring& path() const noexcept { return path_; }

  private:
    std::wstring path_;
};

} // namespace

std::wstring key_import_text(const std::wstring& key, const std::vector<ImportedValue>& values) {
    std::wstring text = std::wstring(REG_FILE_HEADER) + L"\r\n\r\n[" + key + L"]\r\n";
    for (const ImportedValue& imported : values)
        text += reg_value_line_start(imported.name) +
                (imported.value ? hex_data(*imported.value) : std::wstring(L"-")) + L"\r\n";
    return text + L"\r\n";
}

ProcessLimits SystemMachine::limits() const {
    return hooks_.reg_tool_limits ? hooks_.reg_tool_limits() : ProcessLimits{};
}

bool SystemMachine::is_admin() {
    return hooks_.is_admin && hooks_.is_admin();
}

std::optional<StoredValue> SystemMachine::read_value(const ValueTarget& target) {
    std::optional<RawValue> value = read_raw_value(target.path, target.name, target.ends);
    if (!value)
        return std::nullopt;
    return stored(*value);
}

bool SystemMachine::key_exists(const std::wstring& path, PathEnds ends) {
    return key_exists_at(path, ends);
}

void SystemMachine::write_value(const ValueTarget& target, const StoredValue& value) {
    write_raw_value(target.path, target.name, raw(value), target.ends);
}

void SystemMachine::delete_value(const ValueTarget& target) {
    delete_registry_value(target.path, target.name, target.ends);
}

void SystemMachine::back_up_keys(const std::vector<KeyBackup>& keys, const std::wstring& folder,
                                 const BackupWritten& written) {
    for (size_t index = 0; index < keys.size(); ++index) {
        const KeyBackup& key = keys[index];
        std::optional<std::wstring_view> value_name;
        if (key.value_name)
            value_name = *key.value_name;
        std::wstring file;
        try {
            file = export_registry_backup(key.path, value_name, limits(), key.ends, folder);
        } catch (const AppError& error) {
            throw BackupFailed(index, error.message());
        }
        written(file);
    }
}

void SystemMachine::import_key(const std::wstring& path, const std::vector<ImportedValue>& values) {
    const TemporaryRegFile file(key_import_text(path, values));
    if (hooks_.import_reg_file)
        hooks_.import_reg_file(file.path(), limits());
    else
        import_registry_file(file.path(), limits());
}

std::vector<ServiceWarning>
SystemMachine::service_warnings(const std::vector<StartChange>& changes) {
    return service_guard_warnings(changes);
}

std::vector<std::optional<ServiceState>>
SystemMachine::service_states(const std::vector<std::wstring>& services) {
    std::vector<std::optional<ServiceState>> states;
    states.reserve(services.size());
    for (const std::wstring& service : services) {
        std::optional<DWORD> state = query_service_state(service);
        states.push_back(state ? std::optional<ServiceState>(static_cast<ServiceState>(*state))
                               : std::nullopt);
    }
    return states;
}

StopOutcome SystemMachine::stop_service(const std::wstring& service,
                                        std::chrono::milliseconds limit,
                                        const StopProgressCallback& progress,
                                        std::stop_token leave) {
    return ::stop_service(
        service, limit,
        [&](std::chrono::milliseconds waited) {
            if (progress)
                progress(waited);
            if (hooks_.while_waiting)
                hooks_.while_waiting();
        },
        leave);
}

std::optional<UntouchedSave> SystemMachine::save_untouched_start_types_if_missing() {
    return std::nullopt; // no save of untouched start types is kept yet
}
