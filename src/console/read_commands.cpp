// The commands that only read: list, get, history.
#include "console/console_commands.h"
#include "console_text/console_format.h"

#include "console_text/powershell_words.h"
#include "core/change_plan.h"
#include "core/service_name_patterns.h"
#include "core/start_type_file.h"
#include "core/start_type_in_effect.h"
#include "core/table_text.h"
#include "core/windows_names.h"
#include "system/backup_export.h"
#include "system/journal_file.h"
#include "registry_data/backup_naming.h"
#include "registry_data/errors.h"
#include "core/value_display.h"
#include "registry_data/stored_value.h"
#include "text/unicode_text.h"

#include <algorithm>
#include <set>
#include <filesystem>
#include <tuple>

namespace {

// A QUERY with * or ? is a name pattern, as Get-Service takes one: it matches
// whole key names or, where no key's name matches, whole display names.
// Windows' names, as Get-Service gives them; a QUERY matches them and the
// stored texts.
std::vector<ServiceMatch> found_services(Computer& computer, const std::wstring& query) {
    const bool pattern = is_name_pattern(query);
    std::vector<ServiceMatch> matches =
        find_services_by_either_text(computer,
                                     pattern ? L"" : to_lower_full(trim_white_space(query)), {})
            .value_or(std::vector<ServiceMatch>{});
    if (!pattern)
        return matches;
    const NameResolution names = resolve_service_names({query}, named_services(matches));
    if (!names.unmatched.empty())
        throw_no_such_service(unmatched_names_text(names.unmatched));
    std::erase_if(matches, [&](const ServiceMatch& match) {
        return std::none_of(names.keys.begin(), names.keys.end(),
                            [&](const std::wstring& key) { return key == match.key; });
    });
    return matches;
}

std::vector<ListedService> listed_services(Computer& computer, const std::wstring& query,
                                           const ServiceFilter& filter,
                                           const std::optional<StartExtra>& start_extra) {
    std::vector<ServiceMatch> matches = found_services(computer, query);
    // The status column is a courtesy: a listing without the SCM still lists.
    std::optional<RegistryNameMap<unsigned long>> states;
    try {
        states = computer.all_service_states();
    } catch (const AppError&) {
        // Every service is listed without a status.
    }
    std::vector<ListedService> services;
    services.reserve(matches.size());
    // The delayed flag comes with the scan. The SCM's start type and the
    // triggers (which only the SCM acts on) are read for the services it
    // knows, so that a list of many bare keys costs what it did.
    std::vector<std::wstring> known;
    std::vector<size_t> known_rows;
    for (ServiceMatch& match : matches) {
        std::optional<unsigned long> state;
        if (states)
            if (const auto found = states->find(match.key); found != states->end())
                state = found->second;
        // The same rule as the window's View > Show.
        if (!passes_service_filter(filter, match.start, state, match.type))
            continue;
        std::optional<std::wstring> status;
        if (state) {
            status = service_status_word(*state);
            known.push_back(match.key);
            known_rows.push_back(services.size());
        }
        StartTypeExtras extras;
        extras.delayed = match.start == WholeNumber::from_unsigned(2) &&
                         match.delayed_autostart == WholeNumber::from_unsigned(1);
        std::optional<std::wstring> stored;
        if (match.windows_display && *match.windows_display != match.display)
            stored = match.display;
        services.push_back(ListedService{std::move(match.key),
                                         match.windows_display.value_or(match.display),
                                         std::move(match.start), std::move(status),
                                         std::move(match.image), extras, std::nullopt,
                                         match.windows_description.value_or(match.description),
                                         state, std::move(stored), std::nullopt, std::nullopt});
    }
    const std::vector<std::optional<ManagerStartType>> in_manager =
        computer.start_types_in_manager(known, UnaskedService::gets_nothing);
    const std::vector<std::wstring> triggered = computer.trigger_started(known);
    const std::set<std::wstring, RegistryNameLess> with_triggers(triggered.begin(),
                                                                 triggered.end());
    for (size_t index = 0; index < known_rows.size(); ++index) {
        ListedService& service = services[known_rows[index]];
        const std::optional<ManagerStartType>& used = in_manager[index];
        service.in_effect = used ? std::optional<std::uint32_t>(used->start) : std::nullopt;
        service.extras.delayed =
            service.start == WholeNumber::from_unsigned(2) &&
            delayed_as_judged(used ? used->delayed : std::nullopt, service.extras.delayed);
        service.extras.triggers = with_triggers.count(service.key) > 0;
    }
    std::erase_if(services, [&](const ListedService& service) {
        return !passes_start_extra(start_extra, {service.extras.delayed, service.extras.triggers});
    });
    return services;
}

// Start-type files begin with the stem start_types_file_stem gives, whatever
// the computer; templates end in .inf; every other .reg is a key's backup.
HistoryKind history_kind(const std::wstring& file_name, const std::wstring& extension) {
    if (extension == L".inf")
        return HistoryKind::template_file;
    const std::wstring stem = start_types_file_stem(L"");
    if (to_lower_full(file_name.substr(0, stem.size())) == to_lower_full(stem))
        return HistoryKind::start_types;
    return HistoryKind::backup;
}

// The file's last write in local time: the text's "YYYY-MM-DD HH:MM:SS" and
// JSON's ISO 8601 with the offset of that moment (Microsoft Learn,
// "SystemTimeToTzSpecificLocalTime function": the time zone's rules for the
// date given, daylight saving included).
struct ModifiedTimes {
    std::wstring text;
    std::wstring iso;
};

ModifiedTimes modified_times(const std::filesystem::path& file) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    SYSTEMTIME utc{}, local{};
    FILETIME local_file{};
    if (!GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data) ||
        !FileTimeToSystemTime(&data.ftLastWriteTime, &utc) ||
        !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local) ||
        !SystemTimeToFileTime(&local, &local_file))
        return {};
    wchar_t text[32];
    swprintf(text, std::size(text), L"%04u-%02u-%02u %02u:%02u:%02u", local.wYear, local.wMonth,
             local.wDay, local.wHour, local.wMinute, local.wSecond);
    auto ticks = [](const FILETIME& time) {
        return static_cast<long long>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) |
                                      time.dwLowDateTime);
    };
    // FILETIME counts 100-ns steps; the offset is whole minutes, rounded
    // from what the dropped milliseconds leave.
    const long long seconds = (ticks(local_file) - ticks(data.ftLastWriteTime)) / 10000000;
    const int offset = static_cast<int>((seconds >= 0 ? seconds + 30 : seconds - 30) / 60);
    return {text, iso_8601_text({local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute,
                                 local.wSecond, offset})};
}

// ObjectName and Type of every listed service, for JSON's UserName and
// ServiceType: two values a key, read in one batch.
void add_account_and_type(Computer& computer, std::vector<ListedService>& services) {
    std::vector<ValueTarget> targets;
    targets.reserve(services.size() * 2);
    for (const ListedService& service : services) {
        const std::wstring key = service_key_path(service.key);
        targets.push_back(ValueTarget{key, L"ObjectName", PathEnds::trimmed});
        targets.push_back(ValueTarget{key, L"Type", PathEnds::trimmed});
    }
    const std::vector<std::optional<std::optional<StoredValue>>> values =
        computer.read_values(targets);
    for (size_t index = 0; index < services.size() && 2 * index + 1 < values.size(); ++index) {
        const auto& account = values[2 * index];
        const auto& type = values[2 * index + 1];
        if (account && *account &&
            ((*account)->type == REG_SZ || (*account)->type == REG_EXPAND_SZ))
            services[index].user_name = stored_value_text(**account);
        if (type && *type)
            if (const std::optional<std::uint64_t> number = integer_of(**type);
                number && *number <= 0xFFFFFFFFu)
                services[index].type = static_cast<std::uint32_t>(*number);
    }
}

} // namespace

// Another computer's backups are kept in a folder of its name.
std::wstring chosen_backup_folder(const ConsoleRequest& request) {
    const std::wstring folder = request.backup_dir ? *request.backup_dir : backup_folder();
    return request.computer ? file_in_folder(folder, make_safe_filename(*request.computer))
                            : folder;
}

ExitCode run_list(ConsoleContext& context) {
    const ConsoleRequest& request = context.request;
    std::vector<ListedService> services =
        listed_services(context.computer, request.operands.empty() ? L"" : request.operands.front(),
                        request.filter, request.start_extra);
    switch (request.format) {
    case OutputFormat::csv: {
        // Into a file or a pipe the bytes are the window's CSV file's: the
        // byte-order mark first, which spreadsheets need to read names beyond
        // ASCII. A console shows characters, where a mark would only be a
        // stray blank at the start of the first heading.
        if (request.json_headings)
            add_account_and_type(context.computer, services);
        const std::wstring csv = request.json_headings
                                     ? list_csv_with_json_headings(services, machine_name(request))
                                     : list_csv(services);
        if (context.out.is_console())
            context.out.write(csv);
        else
            context.out.write_utf8(utf8_file_bytes(csv));
        break;
    }
    case OutputFormat::json:
        add_account_and_type(context.computer, services);
        context.out.write_utf8(list_json(services, machine_name(request)));
        break;
    case OutputFormat::text:
    case OutputFormat::reg: // the arguments refuse these two for list
    case OutputFormat::inf:
        context.out.write(list_text(services));
        break;
    }
    return ExitCode::done;
}

ExitCode run_get(ConsoleContext& context) {
    const std::wstring& path = context.request.operands[0];
    const std::wstring& name = context.request.operands[1];
    StoredValue value;
    try {
        value = context.computer.read_existing_value(ValueTarget{path, name, PathEnds::trimmed});
    } catch (const ValidationError&) {
        throw; // a path that names nothing says so itself
    } catch (const AppError& error) {
        throw_with_context(error, L"Could not read value: ");
    }
    ValueReading reading{path,
                         name,
                         value.type,
                         stored_type_name(value.type),
                         stored_value_text(value),
                         value_text_with_type_name(name, value),
                         integer_of(value)};
    if (context.request.format == OutputFormat::json)
        context.out.write_utf8(value_json(reading, machine_name(context.request)));
    else
        context.out.write(value_text(reading));
    return ExitCode::done;
}

namespace {

std::optional<ServiceDetails> details_of(Computer& computer, const std::wstring& service) {
    try {
        std::optional<ServiceDetails> details = computer.service_details(service);
        if (details)
            give_windows_names(computer, *details);
        return details;
    } catch (const AppError& error) {
        throw_with_context(error, L"Could not read the service " + service + L": ");
    }
}

} // namespace

ExitCode run_get_service(ConsoleContext& context) {
    const std::wstring& typed = context.request.operands[0];
    const bool json = context.request.format == OutputFormat::json;
    // A key's name is opened at once; a display name or a pattern needs the
    // listing of every service.
    std::optional<ServiceDetails> details;
    if (!is_name_pattern(typed))
        details = details_of(context.computer, typed);
    std::vector<ServiceDetails> shown;
    if (details) {
        shown.push_back(std::move(*details));
    } else {
        const NameResolution names = typed_services(context.computer, {typed});
        if (!names.unmatched.empty() && !is_name_pattern(typed))
            throw_no_such_service(L"There is no service named \"" + typed +
                                  L"\": the services key has no key of that name.");
        if (!names.unmatched.empty())
            throw_no_such_service(unmatched_names_text(names.unmatched));
        for (const std::wstring& key : names.keys)
            if (std::optional<ServiceDetails> found = details_of(context.computer, key))
                shown.push_back(std::move(*found));
    }
    // A pattern gives an array (of one too), so that a script reads it one way.
    if (json && is_name_pattern(typed)) {
        std::string array = "[";
        for (const ServiceDetails& one : shown) {
            std::string object = service_details_json(one, machine_name(context.request));
            object.pop_back(); // its line end
            array += (array.size() > 1 ? "," : "") + object;
        }
        context.out.write_utf8(array + "]\n");
    } else if (json) {
        context.out.write_utf8(service_details_json(shown.front(), machine_name(context.request)));
    } else {
        for (size_t index = 0; index < shown.size(); ++index)
            context.out.write((index ? L"\n" : L"") + service_details_text(shown[index]));
    }
    return ExitCode::done;
}

ExitCode run_history(ConsoleContext& context) {
    const std::wstring folder = chosen_backup_folder(context.request);
    std::vector<HistoryFile> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::filesystem::path& file = entry.path();
        const std::wstring extension = to_lower_full(file.extension().wstring());
        if (!entry.is_regular_file(error) || (extension != L".reg" && extension != L".inf"))
            continue;
        const HistoryKind kind = history_kind(file.filename().wstring(), extension);
        const ModifiedTimes modified = modified_times(file);
        files.push_back(HistoryFile{file.filename().wstring(), file.wstring(),
                                    history_kind_words(kind), modified.text,
                                    history_kind_name(kind), modified.iso});
    }
    std::sort(files.begin(), files.end(), [](const HistoryFile& left, const HistoryFile& right) {
        return std::tie(left.modified, left.name) < std::tie(right.modified, right.name);
    });
    const std::vector<JournalCommand> commands = journal_commands(journal_records_in(
        JournalFile(context.computer, context.request.backup_dir.value_or(L"")).folder()));
    if (context.request.format == OutputFormat::json) {
        context.out.write_utf8(
            history_json(files, folder, commands, machine_name(context.request)));
    } else {
        context.out.write(history_text(files, folder));
        context.out.write(journal_commands_text(commands));
    }
    return ExitCode::done;
}
