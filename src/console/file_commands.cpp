// The commands on start-type files: save and compare.
#include "console/console_commands.h"
#include "text/counted_noun.h"
#include "console_text/console_format.h"

#include "core/security_template.h"
#include "system/backup_export.h"
#include "core/start_type_comparison.h"
#include "registry_data/errors.h"
#include "system/file_bytes.h"
#include "system/start_type_file_read.h"
#include "text/registry_name.h"

namespace {

std::vector<TemplateServiceStart> template_entries(const std::vector<CurrentStartType>& services) {
    std::vector<TemplateServiceStart> entries;
    for (const CurrentStartType& service : services)
        entries.push_back(
            TemplateServiceStart{service.service, service.start, service.delayed_autostart == 1u});
    return entries;
}

// The services to save: every key with a numeric Start, or exactly the named
// ones (a named service without a key or a Start is refused, never dropped).
std::vector<CurrentStartType> services_to_save(Computer& computer,
                                               const std::vector<std::wstring>& named) {
    if (named.empty()) {
        std::vector<CurrentStartType> all = current_start_types(computer);
        std::erase_if(all, [](const CurrentStartType& service) { return !service.start; });
        return all;
    }
    std::vector<CurrentStartType> found = start_types_of(computer, named);
    std::wstring missing;
    for (const std::wstring& name : named) {
        bool here = false;
        for (const CurrentStartType& service : found)
            here = here || (same_registry_name(service.service, name) && service.start);
        if (!here)
            missing += (missing.empty() ? L"" : L", ") + name;
    }
    if (!missing.empty())
        throw AppError(L"No service with a Start value here: " + missing + L". Nothing was saved.");
    return found;
}

std::string file_bytes(const std::vector<CurrentStartType>& services, OutputFormat format) {
    if (format == OutputFormat::inf)
        return security_template_bytes(template_entries(services));
    std::vector<ServiceStartType> entries;
    for (const CurrentStartType& service : services)
        entries.push_back(
            ServiceStartType{service.service, *service.start, service.delayed_autostart});
    return write_start_types_reg(entries);
}

void tell_saved(ConsoleContext& context, size_t count, const std::wstring& file) {
    context.out.write(L"Saved the start types of " + counted_services(count) + L" to " + file +
                      L"\n");
}

// Without names: every service a template can hold, whatever the others are;
// the ones left out are named (with why) on standard error.
ExitCode save_template_of_all(ConsoleContext& context, const std::wstring& file) {
    const TemplateOfAll saved =
        template_of_all_it_can_hold(template_entries(current_start_types(context.computer)));
    write_file_bytes(file, saved.bytes);
    tell_saved(context, saved.count, file);
    if (!saved.left_out.empty())
        context.err.write(left_out_text(saved.left_out) + L"\n");
    return ExitCode::done;
}

// Without names, as a .reg file: every service whose name a section line can
// carry; the others are named (with why) on standard error, as a template's are.
ExitCode save_reg_of_all(ConsoleContext& context, const std::wstring& file) {
    const std::vector<CurrentStartType> now = current_start_types(context.computer);
    const std::vector<ServiceStartType> entries = start_types_to_save(now);
    if (entries.empty())
        throw AppError(L"No service has a start type to save.");
    write_file_bytes(file, write_start_types_reg(entries));
    tell_saved(context, entries.size(), file);
    const std::vector<std::wstring> left_out = start_types_left_out(now);
    if (!left_out.empty())
        context.err.write(start_types_left_out_text(left_out) + L"\n");
    return ExitCode::done;
}

} // namespace

ExitCode run_save(ConsoleContext& context) {
    const ConsoleRequest& request = context.request;
    const std::wstring& file = request.operands.front();
    const std::vector<std::wstring> named(request.operands.begin() + 1, request.operands.end());
    if (named.empty() && request.format == OutputFormat::inf)
        return save_template_of_all(context, file);
    if (named.empty() && request.format == OutputFormat::reg)
        return save_reg_of_all(context, file);
    const std::vector<CurrentStartType> services = services_to_save(context.computer, named);
    write_file_bytes(file, file_bytes(services, request.format));
    tell_saved(context, services.size(), file);
    return ExitCode::done;
}

ExitCode run_compare(ConsoleContext& context) {
    const std::wstring& file = context.request.operands.front();
    const std::vector<ServiceStartType> in_file = read_start_type_file(file);
    const StartTypeComparison comparison = compare_with_now(context.computer, in_file);
    if (context.request.format == OutputFormat::json)
        context.out.write_utf8(compare_json(comparison, file, machine_name(context.request)));
    else
        context.out.write(compare_text(comparison));
    // A service this computer lacks cannot be set by apply: it is shown, not
    // counted, so a remediation that cannot change it is not run forever.
    return comparison.differing.empty() ? ExitCode::done : ExitCode::differences;
}
