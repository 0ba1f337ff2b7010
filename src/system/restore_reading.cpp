#include "system/restore_reading.h"

#include "core/change_texts.h"
#include "core/restore_plan.h"
#include "registry_data/errors.h"
#include "registry_data/own_backup_name.h"
#include "registry_data/reg_file.h"
#include "registry_data/registry_path.h"
#include "system/restore_file_read.h"

namespace {

// The program's own backups are told by their names (own_backup_name.h).
RestoreFileOrigin restore_file_origin(const std::wstring& file, const std::wstring& key) {
    try {
        const RegistryLocation location = normalize_registry_path(key, PathEnds::exact);
        if (is_own_backup_name_of(file_name_of(file), location.root_short, location.subkey))
            return RestoreFileOrigin::this_program;
    } catch (const AppError&) {
        // A key with no known root: no backup of this program holds it.
    }
    return RestoreFileOrigin::elsewhere;
}

// Nothing when the manager does not know the service or cannot be asked:
// the preview then says so rather than guess.
std::optional<std::uint32_t> start_type_in_manager_now(Computer& computer,
                                                       const std::wstring& service) {
    try {
        if (const std::optional<ManagerStartType> in_effect =
                start_type_in_manager(computer, service))
            return in_effect->start;
    } catch (const AppError&) {
    }
    return std::nullopt;
}

} // namespace

RestoreReading read_restore_file(const std::wstring& file, Computer& computer) {
    const RegFile contents = parse_reg_file_bytes(read_file_to_put_back(file));
    const RestoreFileContents kind = classify_restore_file(contents);
    RestoreReading reading;
    if (kind.kind != RestoreFileKind::one_key) {
        reading.refusal = restore_refusal_text(kind, file);
        return reading;
    }
    const RegFileSection& section = *kind.section;
    if (const std::optional<std::wstring> problem =
            restore_section_problem(section, restore_file_origin(file, section.key))) {
        reading.refusal = restore_problem_text(file, *problem);
        return reading;
    }
    RestorePlan preview =
        plan_restore(section, computer.values_of_key(section.key, PathEnds::exact));
    if (preview.service_losing_start)
        preview.start_in_manager =
            start_type_in_manager_now(computer, *preview.service_losing_start);
    ChangePlan& plan = reading.plan;
    plan.kind = ChangeKind::restore;
    plan.source_file = file;
    plan.restored_key = section.key;
    plan.restore_preview = restore_preview_text(preview, file);
    plan.restore_creates_key = preview.key_will_be_created;
    plan.changes.reserve(preview.changes.size());
    for (const RestoreChange& change : preview.changes)
        plan.changes.push_back(
            {ValueTarget{section.key, change.name, PathEnds::exact}, change.in_file, {}, {}});
    return reading;
}
