// The commands that only read: list, get, history.
#include "console/console_commands.h"
#include "console_text/console_format.h"

#include "core/start_type_file.h"
#include "core/start_type_in_effect.h"
#include "core/table_text.h"
#include "system/backup_export.h"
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

std::vector<ListedService> listed_services(Computer& computer, const std::wstring& query,
                                           const ServiceFilter& filter) {
    std::vector<ServiceMatch> matches =
        computer.find_services(to_lower_full(trim_white_space(query)), {})
            .value_or(std::vector<ServiceMatch>{});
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
        services.push_back(ListedService{std::move(match.key), std::move(match.display),
                                         std::move(match.start), std::move(status),
                                         std::move(match.image), extras, std::nullopt,
                                         std::move(match.description), state});
    }
    const std::vector<std::optional<std::uint32_t>> in_effect =
        computer.start_types_in_manager(known);
    const std::vector<std::optional<bool>> delayed = computer.delayed_starts_in_manager(known);
    const std::vector<std::wstring> triggered = computer.trigger_started(known);
    const std::set<std::wstring, RegistryNameLess> with_triggers(triggered.begin(),
                                                                 triggered.end());
    for (size_t index = 0; index < known_rows.size(); ++index) {
        ListedService& service = services[known_rows[index]];
        service.in_effect = in_effect[index];
        if (index < delayed.size())
            service.extras.delayed = service.start == WholeNumber::from_unsigned(2) &&
                                     delayed_as_judged(delayed[index], service.extras.delayed);
        service.extras.triggers = with_triggers.count(service.key) > 0;
    }
    return services;
}

// Start-type files begin with the stem start_types_file_stem gives, whatever
// the computer; templates end in .inf; every other .reg is a key's backup.
std::wstring history_kind(const std::wstring& file_name, const std::wstring& extension) {
    if (extension == L".inf")
        return L"template";
    const std::wstring stem = start_types_file_stem(L"");
    if (to_lower_full(file_name.substr(0, stem.size())) == to_lower_full(stem))
        return L"start types";
    return L"backup";
}

std::wstring modified_text(const std::filesystem::path& file) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    SYSTEMTIME utc{}, local{};
    if (!GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data) ||
        !FileTimeToSystemTime(&data.ftLastWriteTime, &utc) ||
        !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
        return L"";
    wchar_t text[32];
    swprintf(text, std::size(text), L"%04u-%02u-%02u %02u:%02u:%02u", local.wYear, local.wMonth,
             local.wDay, local.wHour, local.wMinute, local.wSecond);
    return text;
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
                        request.filter);
    switch (request.format) {
    case OutputFormat::csv:
        // Into a file or a pipe the bytes are the window's CSV file's: the
        // byte-order mark first, which spreadsheets need to read names beyond
        // ASCII. A console shows characters, where a mark would only be a
        // stray blank at the start of the first heading.
        if (context.out.is_console())
            context.out.write(list_csv(services));
        else
            context.out.write_utf8(utf8_file_bytes(list_csv(services)));
        break;
    case OutputFormat::json:
        context.out.write_utf8(list_json(services));
        break;
    default:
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
        throw AppError(L"Could not read value: " + error.message());
    }
    ValueReading reading{path,
                         name,
                         value.type,
                         stored_type_name(value.type),
                         stored_value_text(value),
                         value_text_with_type_name(name, value),
                         integer_of(value)};
    if (context.request.format == OutputFormat::json)
        context.out.write_utf8(value_json(reading));
    else
        context.out.write(value_text(reading));
    return ExitCode::done;
}

ExitCode run_get_service(ConsoleContext& context) {
    const std::wstring& service = context.request.operands[0];
    std::optional<ServiceDetails> details;
    try {
        details = context.computer.service_details(service);
    } catch (const AppError& error) {
        throw AppError(L"Could not read the service " + service + L": " + error.message());
    }
    if (!details)
        throw AppError(L"There is no service named \"" + service +
                       L"\": the services key has no key of that name.");
    if (context.request.format == OutputFormat::json)
        context.out.write_utf8(service_details_json(*details));
    else
        context.out.write(service_details_text(*details));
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
        files.push_back(HistoryFile{file.filename().wstring(), file.wstring(),
                                    history_kind(file.filename().wstring(), extension),
                                    modified_text(file)});
    }
    std::sort(files.begin(), files.end(), [](const HistoryFile& left, const HistoryFile& right) {
        return std::tie(left.modified, left.name) < std::tie(right.modified, right.name);
    });
    if (context.request.format == OutputFormat::json)
        context.out.write_utf8(history_json(files, folder));
    else
        context.out.write(history_text(files, folder));
    return ExitCode::done;
}
