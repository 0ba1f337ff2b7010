#include "core/batch_counts.h"

#include "text/counted_noun.h"

#include <unordered_set>

namespace {

constexpr std::wstring_view CLOSING_QUESTION = L"\n\nContinue?";

} // namespace

std::wstring already_set_line(std::size_t count, const std::wstring& start_type_words) {
    return counted_services(count) + L" already " + start_type_words +
           (count == 1 ? L" is" : L" are") + L" left alone.";
}

std::wstring with_already_set_line(const std::wstring& confirmation, std::size_t count,
                                   const std::wstring& start_type_words) {
    if (count == 0)
        return confirmation;
    const std::wstring line = already_set_line(count, start_type_words);
    if (!confirmation.ends_with(CLOSING_QUESTION))
        return confirmation + L"\n\n" + line;
    return confirmation.substr(0, confirmation.size() - CLOSING_QUESTION.size()) + L"\n\n" + line +
           std::wstring(CLOSING_QUESTION);
}

std::wstring cancelled_batch_summary(std::size_t changed, std::size_t services,
                                     std::size_t not_written, const std::wstring& other_failures) {
    std::wstring text = grouped_number(changed) + L" of " + grouped_number(services) + L" changed";
    if (!other_failures.empty())
        text += L"; failed: " + other_failures;
    return text + L"; " + grouped_number(not_written) + L" not written (cancelled)";
}

std::wstring not_written_line(const std::vector<std::wstring>& names) {
    std::wstring text = L"Not written (cancelled): ";
    for (std::size_t index = 0; index < names.size(); ++index)
        text += (index ? L", " : L"") + names[index];
    return text;
}

std::vector<std::wstring> backups_of_unwritten_keys(const std::vector<KeyBackup>& keys,
                                                    const std::vector<std::wstring>& files,
                                                    const std::vector<ValueTarget>& written_to) {
    std::unordered_set<std::wstring> written_keys; // key_identity of each
    for (const ValueTarget& target : written_to)
        written_keys.insert(key_identity(target));
    std::vector<std::wstring> unwritten;
    for (std::size_t index = 0; index < files.size() && index < keys.size(); ++index) {
        const KeyBackup& key = keys[index];
        if (!written_keys.contains(key_identity(ValueTarget{key.path, L"", key.ends})))
            unwritten.push_back(files[index]);
    }
    return unwritten;
}
