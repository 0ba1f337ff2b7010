#include "core/start_type_comparison.h"

StartTypeComparison compare_with_now(Computer& computer,
                                     const std::vector<ServiceStartType>& in_file) {
    std::vector<std::wstring> names;
    names.reserve(in_file.size());
    for (const ServiceStartType& entry : in_file)
        names.push_back(entry.service);
    return compare_start_types(in_file, start_types_of(computer, names));
}
