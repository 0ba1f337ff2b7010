#include "core/history_changes.h"

#include "registry_data/backup_naming.h"
#include "text/counted_noun.h"

#include <algorithm>
#include <map>

namespace {

bool is_digit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

bool all_digits(std::wstring_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), is_digit);
}

// "yyyymmdd_hhmmss" exactly.
bool is_stamp(std::wstring_view text) {
    return text.size() == 15 && all_digits(text.substr(0, 8)) && text[8] == L'_' &&
           all_digits(text.substr(9));
}

// The "_yyyymmdd_hhmmss" a name (without ".reg") ends in, after a key's name.
std::optional<std::wstring_view> stamp_at_end(std::wstring_view base) {
    if (base.size() < 17 || base[base.size() - 16] != L'_')
        return std::nullopt;
    const std::wstring_view stamp = base.substr(base.size() - 15);
    if (!is_stamp(stamp))
        return std::nullopt;
    return stamp;
}

} // namespace

std::optional<std::wstring> backup_stamp_of(std::wstring_view file_name) {
    if (!has_reg_extension(file_name))
        return std::nullopt;
    const std::wstring_view base = file_name.substr(0, file_name.size() - 4);
    if (std::optional<std::wstring_view> stamp = stamp_at_end(base))
        return std::wstring(*stamp);
    // A second file of a key in the same second: "_2", "_3", ... after the stamp.
    const size_t last = base.rfind(L'_');
    if (last == std::wstring_view::npos || !all_digits(base.substr(last + 1)))
        return std::nullopt;
    if (std::optional<std::wstring_view> stamp = stamp_at_end(base.substr(0, last)))
        return std::wstring(*stamp);
    return std::nullopt;
}

std::vector<std::vector<size_t>> group_into_changes(const std::vector<HistoryFileFacts>& files) {
    std::vector<std::vector<size_t>> lines;
    std::map<std::wstring, size_t> line_of_stamp;
    for (size_t index = 0; index < files.size(); ++index) {
        // A command's id and a stamp never meet: the id's key starts with a
        // letter no stamp holds.
        const std::optional<std::wstring> stamp =
            !files[index].command.empty() ? L"c" + files[index].command
            : files[index].one_service    ? backup_stamp_of(files[index].name)
                                          : std::nullopt;
        if (!stamp) {
            lines.push_back({index});
            continue;
        }
        const auto [found, added] = line_of_stamp.emplace(*stamp, lines.size());
        if (added)
            lines.push_back({});
        lines[found->second].push_back(index);
    }
    auto newest = [&](const std::vector<size_t>& line) {
        std::uint64_t time = 0;
        for (size_t index : line)
            time = std::max(time, files[index].written);
        return time;
    };
    for (std::vector<size_t>& line : lines)
        std::sort(line.begin(), line.end(),
                  [&](size_t left, size_t right) { return files[left].name < files[right].name; });
    std::stable_sort(lines.begin(), lines.end(),
                     [&](const std::vector<size_t>& left, const std::vector<size_t>& right) {
                         const std::uint64_t left_time = newest(left);
                         const std::uint64_t right_time = newest(right);
                         if (left_time != right_time)
                             return left_time > right_time;
                         return files[left.front()].name < files[right.front()].name;
                     });
    return lines;
}

std::wstring change_services_text(const std::vector<std::wstring>& names, size_t named) {
    if (names.empty())
        return L"";
    if (names.size() == 1)
        return names.front();
    std::wstring text = grouped_number(names.size()) + L" services: ";
    for (size_t index = 0; index < names.size() && index < named; ++index)
        text += (index ? L", " : L"") + names[index];
    if (names.size() > named)
        text += L", \u2026";
    return text;
}

std::wstring shared_or_mixed(const std::vector<std::wstring>& texts) {
    if (texts.empty())
        return L"";
    for (const std::wstring& text : texts)
        if (text != texts.front())
            return L"mixed";
    return texts.front();
}

std::wstring change_files_text(const std::vector<std::wstring>& names) {
    if (names.size() == 1)
        return names.front();
    return grouped_number(names.size()) + L" files";
}

std::wstring first_names_lines(const std::vector<std::wstring>& names, size_t shown) {
    std::wstring text;
    for (size_t index = 0; index < names.size() && index < shown; ++index)
        text += (index ? L"\n" : L"") + names[index];
    if (names.size() > shown)
        text += L"\nand " + grouped_number(names.size() - shown) + L" more";
    return text;
}
