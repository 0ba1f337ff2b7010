#include "core/change_kinds.h"

#include "core/change_texts.h"

#include <array>
#include <cstddef>

namespace {

// In the order of ChangeKind, which traits_of checks.
constexpr std::array<ChangeKindTraits, 5> KINDS = {{
    {
        .kind = ChangeKind::apply_dword,
        .confirmation = KindConfirmation::typed_value,
        .final_message = KindFinalMessage::registry_updated,
        .failure_title = WRITE_FAILED_TITLE,
        .backups = KindBackups::each_changed_key,
        .nothing_to_do = KindNothingToDo::silent,
        .leaves_equal_start_types = KindLeavesEqualStartTypes::when_chosen_from_menu,
        .typed_fields = true,
        .one_number = true,
        .one_key_import = false,
        .all_or_nothing = true,
        .undoes_last = false,
        .counts_services = false,
    },
    {
        .kind = ChangeKind::set_start,
        .confirmation = KindConfirmation::start_types,
        .final_message = KindFinalMessage::start_types_summary,
        .failure_title = WRITE_FAILED_TITLE,
        .backups = KindBackups::each_changed_key,
        .nothing_to_do = KindNothingToDo::silent,
        .leaves_equal_start_types = KindLeavesEqualStartTypes::always,
        .typed_fields = false,
        .one_number = true,
        .one_key_import = false,
        .all_or_nothing = false,
        .undoes_last = false,
        .counts_services = true,
    },
    {
        .kind = ChangeKind::undo,
        .confirmation = KindConfirmation::undo_lines,
        .final_message = KindFinalMessage::undo_failures,
        .failure_title = L"Undo failed",
        .backups = KindBackups::each_changed_key,
        .nothing_to_do = KindNothingToDo::no_change_to_undo,
        .leaves_equal_start_types = KindLeavesEqualStartTypes::never,
        .typed_fields = false,
        .one_number = false,
        .one_key_import = false,
        .all_or_nothing = false,
        .undoes_last = true,
        .counts_services = false,
    },
    {
        .kind = ChangeKind::restore,
        .confirmation = KindConfirmation::restore_preview,
        .final_message = KindFinalMessage::restore_outcome,
        .failure_title = L"Restore failed",
        .backups = KindBackups::restored_key_if_it_exists,
        .nothing_to_do = KindNothingToDo::restore_nothing_differs,
        .leaves_equal_start_types = KindLeavesEqualStartTypes::never,
        .typed_fields = false,
        .one_number = false,
        .one_key_import = true,
        .all_or_nothing = true,
        .undoes_last = false,
        .counts_services = false,
    },
    {
        .kind = ChangeKind::put_back,
        .confirmation = KindConfirmation::each_value,
        .final_message = KindFinalMessage::start_types_summary,
        .failure_title = WRITE_FAILED_TITLE,
        .backups = KindBackups::each_changed_key,
        .nothing_to_do = KindNothingToDo::silent,
        .leaves_equal_start_types = KindLeavesEqualStartTypes::never,
        .typed_fields = false,
        .one_number = false,
        .one_key_import = false,
        .all_or_nothing = false,
        .undoes_last = false,
        .counts_services = false,
    },
}};

constexpr bool rows_in_kind_order() {
    for (std::size_t index = 0; index < KINDS.size(); ++index)
        if (static_cast<std::size_t>(KINDS[index].kind) != index)
            return false;
    return true;
}
static_assert(rows_in_kind_order(), "one row per ChangeKind, in its order");

} // namespace

const ChangeKindTraits& traits_of(ChangeKind kind) {
    return KINDS.at(static_cast<std::size_t>(kind));
}
