#include "core/restore_import.h"

#include "core/change_texts.h"
#include "core/key_side_effects.h"
#include "text/display_text.h"

namespace {

class Import {
  public:
    Import(const ChangePlan& plan, const std::vector<ValueChange>& changes, Computer& computer,
           ManagerStartTypes& manager, ChangeFrontEnd& front_end)
        : plan_(plan), changes_(changes), computer_(computer), manager_(manager),
          front_end_(front_end) {}

    RestoreImported run() {
        std::vector<ImportedValue> values;
        values.reserve(changes_.size());
        names_.reserve(changes_.size());
        for (const ValueChange& change : changes_) {
            values.push_back({change.target.name, change.new_value});
            names_.push_back(change.target.name);
        }
        // Nothing for a key the restore creates.
        const std::vector<std::optional<StoredValue>> before =
            values_named(computer_, plan_.restored_key, PathEnds::exact, names_);
        const KeyBeforeWrite key_before =
            read_key_before_write(computer_, plan_.restored_key, PathEnds::exact);
        front_end_.log(importing_line(values.size(), plan_.restored_key));
        try {
            computer_.import_key(plan_.restored_key, values);
        } catch (...) {
            done_.failure = message_of_current_exception();
            return std::move(done_);
        }
        const std::vector<std::optional<StoredValue>> after =
            values_named(computer_, plan_.restored_key, PathEnds::exact, names_);
        // The key as imported, before the manager is given its start type.
        const KeyBeforeWrite key_imported =
            read_key_before_write(computer_, plan_.restored_key, PathEnds::exact);
        for (size_t index = 0; index < changes_.size(); ++index)
            account_for(changes_[index], before[index], after[index]);
        put_back_what_the_restore_lost(key_before, key_imported);
        return std::move(done_);
    }

  private:
    void account_for(const ValueChange& change, const std::optional<StoredValue>& before,
                     const std::optional<StoredValue>& now) {
        done_.touched.push_back(change.target);
        std::optional<std::wstring> differs;
        if (now == change.new_value)
            differs = give_imported_to_manager(change);
        if (now == change.new_value && !differs) {
            done_.written.push_back(change.target);
            done_.undo.push_back({change.target, before, change.new_value});
        } else if (differs) {
            front_end_.log(*differs);
            done_.failed.push_back({change.target, *differs});
        } else {
            done_.differing.push_back(change.target.name);
            done_.failed.push_back({change.target, L"does not hold the file's data"});
        }
    }

    // The import wrote a start type to the registry; the manager is given the
    // same so that it acts on it now. Tells a disagreement after it took it.
    std::optional<std::wstring> give_imported_to_manager(const ValueChange& change) {
        try {
            manager_.give(change.target, change.new_value);
            return manager_.disagreement(change.target);
        } catch (...) {
            return message_of_current_exception();
        }
    }

    // What the manager changed in the key as imported (the file's values
    // included), then what the import changed beyond the file's values.
    void put_back_what_the_restore_lost(const KeyBeforeWrite& before_import,
                                        const KeyBeforeWrite& imported) {
        const std::wstring who =
            put_back_label(ValueTarget{plan_.restored_key, L"", PathEnds::exact});
        const std::vector<std::wstring> given_to_manager = manager_.value_names_taken();
        try {
            if (!given_to_manager.empty())
                put_back(imported, given_to_manager, KeyWriter::manager, who);
            put_back(before_import, names_, KeyWriter::registry, who);
        } catch (...) {
            done_.failure = message_of_current_exception();
        }
    }

    void put_back(const KeyBeforeWrite& before, const std::vector<std::wstring>& asked,
                  KeyWriter writer, const std::wstring& who) {
        if (std::optional<std::wstring> line =
                put_back_unasked_changes(computer_, before, asked, writer, who)) {
            front_end_.log(*line);
            done_.put_back_lines.push_back(std::move(*line));
        }
    }

    const ChangePlan& plan_;
    const std::vector<ValueChange>& changes_;
    Computer& computer_;
    ManagerStartTypes& manager_;
    ChangeFrontEnd& front_end_;
    std::vector<std::wstring> names_;
    RestoreImported done_;
};

} // namespace

RestoreImported import_restore(const ChangePlan& plan, const std::vector<ValueChange>& changes,
                               Computer& computer, ManagerStartTypes& manager,
                               ChangeFrontEnd& front_end) {
    return Import(plan, changes, computer, manager, front_end).run();
}

std::wstring put_back_label(const ValueTarget& target) {
    const std::optional<std::wstring> service =
        service_of_start_target(ValueTarget{target.path, L"Start", target.ends});
    return service ? *service : shown_name(target.path);
}
