#include "system/local_computer.h"

#include "core/change_texts.h"
#include "handles/unique_resource.h"
#include "registry_data/errors.h"
#include "registry_data/reg_file.h"
#include "registry_data/reg_text_writer.h"
#include "system/backup_export.h"
#include "system/exact_import.h"
#include "system/reg_import.h"
#include "system/service_backups.h"
#include "system/start_type_names.h"
#include "system/system_error.h"
#include "system/temporary_file.h"

#include <windows.h>

std::wstring key_import_text(const std::wstring& key, const std::vector<ImportedValue>& values) {
    RegFileSection section{key, false, {}};
    for (const ImportedValue& imported : values) {
        RegFileValue value{imported.name, !imported.value, reg_type::none, {}};
        if (imported.value) {
            value.type = imported.value->type;
            value.data = imported.value->bytes;
        }
        section.values.push_back(std::move(value));
    }
    return reg_file_text(RegFile{{std::move(section)}});
}

// This computer's own registry roots and Service Control Manager: the one
// place that names them.
const ComputerRoots& local_roots() {
    static const ComputerRoots roots{HKEY_LOCAL_MACHINE, HKEY_USERS, L"", true};
    return roots;
}

// Several service keys (the same value of each) come from one export of the
// services key; false when the keys are not such a batch.
bool LocalComputer::back_up_services_at_once(const std::vector<KeyBackup>& keys,
                                             const std::wstring& folder,
                                             const BackupWritten& written) {
    std::vector<std::wstring> services;
    for (const KeyBackup& key : keys) {
        std::optional<std::wstring> service =
            service_of_start_target(ValueTarget{key.path, L"Start", key.ends});
        if (!service || key.value_name != keys[0].value_name)
            return false;
        services.push_back(*service);
    }
    std::optional<std::wstring_view> value_name;
    if (keys[0].value_name)
        value_name = *keys[0].value_name;
    std::vector<std::wstring> files;
    try {
        files = export_service_backups(services, value_name, limits(), folder);
    } catch (const ServiceBackupFailed& failed) {
        throw BackupFailed(failed.service_index(), failed.reason());
    } catch (const AppError& error) {
        throw BackupFailed(keys.size(), error.message());
    }
    for (size_t told = 0; told < files.size(); ++told) {
        try {
            written(files[told]);
        } catch (...) {
            // The backups end here: the files not told belong to no change.
            for (size_t index = told + 1; index < files.size(); ++index)
                DeleteFileW(files[index].c_str());
            throw;
        }
    }
    return true;
}

// Every run of the reg tool is long work: a front end with a way to stay
// alive runs it elsewhere (core/waiting_computer.h), so this wait may block.
ProcessLimits LocalComputer::limits() const {
    ProcessLimits limits;
    limits.time_limit = hooks_.reg_tool_time_limit;
    return limits;
}

bool LocalComputer::is_admin() {
    return hooks_.is_admin && hooks_.is_admin();
}

void LocalComputer::back_up_keys(const std::vector<KeyBackup>& keys, const std::wstring& folder,
                                 const BackupWritten& written) {
    if (keys.size() > 1 && back_up_services_at_once(keys, folder, written))
        return;
    const ProcessLimits reg_limits = limits();
    back_up_one_by_one(
        keys, written, [&](const KeyBackup& key, std::optional<std::wstring_view> value_name) {
            return export_registry_backup(key.path, value_name, reg_limits, key.ends, folder);
        });
}

void LocalComputer::import_key(const std::wstring& path, const std::vector<ImportedValue>& values) {
    const ProcessLimits reg_limits = limits();
    const unique_temporary_file file =
        temporary_file_with_text(L"dvr", key_import_text(path, values));
    if (hooks_.import_reg_file)
        hooks_.import_reg_file(file.get(), reg_limits);
    else
        import_registry_file(file.get(), reg_limits);
    write_what_the_import_cannot_carry(path, values, roots());
}

// The registry follows this computer's own keys only, which is why a
// computer reached by name does not follow.
bool LocalComputer::follow_service_changes(std::function<void()> changed) {
    follow_through_roots(std::move(changed));
    return true;
}

std::vector<WindowsNames> LocalComputer::windows_names(const std::vector<StoredNames>& services,
                                                       bool with_descriptions) {
    std::vector<WindowsNames> names;
    names.reserve(services.size());
    for (const StoredNames& stored : services)
        names.push_back(windows_names_through(names_cache_, stored, with_descriptions));
    return names;
}
