// Whatever .reg text the reader accepts, the writer's text of it reads back
// as the same keys and values, and writing that again gives the same text.
#include "registry_data/reg_text_writer.h"
#include "fuzz_input.h"
#include "registry_data/errors.h"

namespace {

bool same_file(const RegFile& left, const RegFile& right) {
    if (left.sections.size() != right.sections.size())
        return false;
    for (size_t s = 0; s < left.sections.size(); ++s) {
        const RegFileSection& a = left.sections[s];
        const RegFileSection& b = right.sections[s];
        // A deleted key's section carries no values once written.
        if (a.key != b.key || a.removed != b.removed ||
            (!a.removed && a.values.size() != b.values.size()))
            return false;
        for (size_t v = 0; !a.removed && v < a.values.size(); ++v) {
            const RegFileValue& x = a.values[v];
            const RegFileValue& y = b.values[v];
            if (x.name != y.name || x.removed != y.removed ||
                (!x.removed && (x.type != y.type || x.data != y.data)))
                return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::wstring text =
        L"Windows Registry Editor Version 5.00\r\n" + utf16_units_from_bytes(data, size);
    RegFile file;
    try {
        file = parse_reg_text(text);
    } catch (const AppError&) {
        return 0;
    }
    std::wstring written;
    try {
        written = reg_file_text(file);
    } catch (const AppError&) {
        return 0; // a name holding a line break or NUL: refused, never written
    }
    const RegFile again = parse_reg_text(written);
    FUZZ_CHECK(same_file(again, file));
    FUZZ_CHECK(reg_file_text(again) == written);
    return 0;
}
