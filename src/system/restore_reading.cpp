#include "system/restore_reading.h"

#include "core/change_texts.h"
#include "core/restore_plan.h"
#include "registry_data/reg_file.h"
#include "system/restore_file_read.h"

RestoreReading read_restore_file(const std::wstring& file, Computer& computer) {
    const RegFile contents = parse_reg_file_bytes(read_file_to_put_back(file));
    const RestoreFileContents kind = classify_restore_file(contents);
    RestoreReading reading;
    if (kind.kind != RestoreFileKind::one_key) {
        reading.refusal = restore_refusal_text(kind, file);
        return reading;
    }
    const RegFileSection& section = *kind.section;
    if (const std::optional<std::wstring> problem = restore_section_problem(section)) {
        reading.refusal = restore_problem_text(file, *problem);
        return reading;
    }
    const RestorePlan preview =
        plan_restore(section, computer.values_of_key(section.key, PathEnds::exact));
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
