#include "system/exact_import.h"

#include "core/backup_content_check.h"
#include "system/raw_value.h"

void write_what_the_import_cannot_carry(const std::wstring& path,
                                        const std::vector<ImportedValue>& values,
                                        const ComputerRoots& roots) {
    std::vector<ImportedValue> direct;
    for (const ImportedValue& value : values)
        if (value.value && !import_carries_exactly(*value.value))
            direct.push_back(value);
    if (!direct.empty())
        import_values(path, direct, roots);
}
