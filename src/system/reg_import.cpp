#include "system/reg_import.h"

#include "system/backup_export.h"
#include "registry_data/errors.h"
#include "text/unicode_text.h"

void import_registry_file(const std::wstring& file_path, const ProcessLimits& limits) {
    std::wstring tool = system_reg_tool();
    ProcessResult result;
    try {
        result = run_process(tool, {tool, L"import", file_path}, limits);
    } catch (const ProcessTimeout&) {
        throw AppError(L"The registry tool (reg import) did not finish within " +
                       time_limit_text(limits.time_limit) + L" and was stopped.");
    }
    if (result.exit_code == 0)
        return;
    std::wstring message = trim_white_space(result.standard_error);
    if (message.empty())
        message = trim_white_space(result.standard_output);
    throw AppError(message.empty() ? L"Registry import failed." : message);
}
