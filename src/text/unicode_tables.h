// Layout of the Unicode tables in unicode_tables.cpp, which
// tools/generate_unicode_tables.py writes. Only unicode_text.cpp reads them.
// Every table is sorted by its first code point, for binary search.
#pragma once

#include <cstdint>
#include <span>

namespace unicode_tables {

// All code points from first to last, both included.
struct CodePointRange {
    char32_t first;
    char32_t last;
};

// Code points first, first + stride, ..., last each map to themselves plus
// delta. Runs never interleave: a code point skipped by a stride-2 run has no
// mapping.
struct CaseRun {
    char32_t first;
    char32_t last;
    std::int32_t delta;
    std::uint32_t stride;
};

// A code point that maps to several code points (ß folds to "ss").
struct MultiMapping {
    char32_t code_point;
    std::uint32_t length;
    char32_t to[3];
};

std::span<const CodePointRange> white_space_ranges();
std::span<const CodePointRange> word_character_ranges();
// Full lower-case mapping, where it changes the code point.
std::span<const CaseRun> lower_case_runs();
std::span<const MultiMapping> lower_case_multi_mappings();
// Full case folding, where it changes the code point.
std::span<const CaseRun> case_fold_runs();
std::span<const MultiMapping> case_fold_multi_mappings();
// Cased and Case_Ignorable properties: the context of the Final_Sigma rule.
std::span<const CodePointRange> cased_ranges();
std::span<const CodePointRange> case_ignorable_ranges();
// Simple upper-case mapping of single UTF-16 units (code points of the Basic
// Multilingual Plane that map to one there), where it changes the unit.
std::span<const CaseRun> unit_upper_case_runs();

} // namespace unicode_tables
