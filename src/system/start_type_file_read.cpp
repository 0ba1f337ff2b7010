#include "system/start_type_file_read.h"

#include "core/security_template.h"
#include "registry_data/errors.h"
#include "system/restore_file_read.h"

std::vector<ServiceStartType> read_start_type_file(const std::wstring& file) {
    std::string bytes;
    try {
        bytes = read_file_to_put_back(file);
    } catch (const FileTooLarge&) {
        throw; // its message names the file and the limit
    } catch (const AppError& error) {
        throw AppError(L"Could not read " + file + L": " + error.message());
    }
    try {
        if (!is_security_template_name(file))
            return read_start_types_reg(bytes);
        std::vector<ServiceStartType> services;
        for (const TemplateService& service : parse_security_template(bytes))
            services.push_back(ServiceStartType{service.name, service.startup_mode, std::nullopt});
        return services;
    } catch (const AppError& error) {
        throw AppError(file + L" is not a start-type file: " + error.message());
    }
}
