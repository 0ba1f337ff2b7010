/*
 * Picks the keys a change command has to back up, has the computer write the backups, and removes
 * those that turn out to stand for no write. make records the keys and the files it wrote, and the
 * two discard methods work from that record, so they come after it. A failure, or a cancel between
 * two backups, leaves the writing by an exception, which make turns into its return value.
 */
#include "core/command_backups.h"

#include "core/batch_counts.h"
#include "core/change_report.h"
#include "core/change_texts.h"
#include "text/counted_noun.h"

#include <algorithm>
#include <unordered_set>

namespace {

// The person cancelled a batch while its backups were made.
struct BackupsCancelled {};

bool contains(const std::vector<std::wstring>& files, const std::wstring& file) {
    return std::find(files.begin(), files.end(), file) != files.end();
}

} // namespace

std::vector<KeyBackup> keys_to_back_up(const ChangeKindTraits& kind, const ChangePlan& plan,
                                       const std::vector<ValueChange>& changes,
                                       Computer& computer) {
    std::vector<KeyBackup> keys;
    switch (kind.backups) {
    // A key that does not exist gives an empty list and no error, as there is no content to save.
    case KindBackups::restored_key_if_it_exists:
        // The key as it is now, so that the restore can be undone too.
        if (computer.key_exists(plan.restored_key, PathEnds::exact))
            keys.push_back({plan.restored_key, PathEnds::exact, std::nullopt});
        return keys;
    // Several changes under one key give one backup, described by the first of them: changes in
    // keys A, B and A again yield A and B.
    case KindBackups::each_changed_key: {
        std::unordered_set<std::wstring> seen; // key_identity of each
        for (const ValueChange& change : changes)
            if (seen.insert(key_identity(change.target)).second)
                keys.push_back({change.target.path, change.target.ends, change.target.name});
        return keys;
    }
    }
    return keys;
}

std::optional<std::wstring> CommandBackups::make(const std::vector<KeyBackup>& keys) {
    batch_ = keys.size() > 1;
    keys_ = keys;
    tell_batch_step(front_end_, BatchStep::backing_up, 0, keys.size());
    // Handed to back_up_keys to be run with the file of a finished backup. The progress is the
    // length of files_, so the second run of three tells 2 of 3.
    auto written = [&](const std::wstring& file) {
        front_end_.log(L"Backup exported: " + file);
        if (settings_.line_after_backup)
            if (const std::optional<std::wstring> line = settings_.line_after_backup(file))
                front_end_.log(*line);
        files_.push_back(file);
        // With three keys a cancel is looked at after the first and the second file, not after the
        // third, when no backup is left to save.
        tell_batch_step(front_end_, BatchStep::backing_up, files_.size(), keys.size());
        // A cancel pressed meanwhile ends the backups before the next.
        if (files_.size() < keys.size() && batch_ && settings_.cancel.stop_requested())
            throw BackupsCancelled{};
    };
    // BackupsCancelled needs its own handler ahead of catch (...), which would report the cancel
    // as a failure and discard the backups. After a cancel the result is empty as on success, yet
    // files_ may be shorter than keys.
    try {
        computer_.back_up_keys(keys, settings_.backups_folder, written);
        return std::nullopt;
    } catch (const BackupsCancelled&) {
        return std::nullopt; // the writes end before the first, as a batch cancelled there does
    } catch (const BackupFailed& error) {
        discard_if_nothing_written(false);
        // A single key needs no name in the message. An index past the end names no key, and the
        // test also keeps keys[...] below within its bounds.
        if (keys.size() == 1 || error.key_index() >= keys.size())
            return error.message();
        return backup_of_key_failed_text(last_key_name(keys[error.key_index()].path),
                                         error.message());
    } catch (...) {
        discard_if_nothing_written(false);
        return message_of_current_exception();
    }
}

void CommandBackups::discard_if_nothing_written(bool anything_written) {
    if (!batch_ || files_.empty() || anything_written)
        return;
    // The result lists the files that could not be removed. They alone remain in files_, so
    // files() goes on naming what is still on the disk.
    const std::vector<std::wstring> kept = computer_.discard_backups(files_);
    for (const std::wstring& file : files_)
        front_end_.log(contains(kept, file)
                           ? L"Backup could not be removed (nothing was written): " + file
                           : L"Backup removed, since nothing was written: " + file);
    files_ = kept;
}

// Does nothing when no key was written; that case belongs to discard_if_nothing_written.
void CommandBackups::discard_of_keys_never_written(const std::vector<ValueTarget>& written_to) {
    if (written_to.empty())
        return;
    const std::vector<std::wstring> unwritten =
        backups_of_unwritten_keys(keys_, files_, written_to);
    if (unwritten.empty())
        return;
    // With 300 unwritten keys and 2 files that stay, the log gets "298 of 300" and then one line
    // for each of the 2.
    const std::vector<std::wstring> kept = computer_.discard_backups(unwritten);
    // Hundreds of files: one line for those removed, one each for the rest.
    front_end_.log(L"Backups removed, since their keys were not written: " +
                   grouped_number(unwritten.size() - kept.size()) + L" of " +
                   grouped_number(unwritten.size()) + L".");
    for (const std::wstring& file : kept)
        front_end_.log(L"Backup could not be removed (its key was not written): " + file);
    // Backups of written keys stay, and so do those that could not be removed. keys_ is not
    // shortened along with files_, so the two no longer pair up by index afterwards.
    std::erase_if(files_, [&](const std::wstring& file) {
        return contains(unwritten, file) && !contains(kept, file);
    });
}
