#!/usr/bin/env python3
"""Writes src/text/unicode_tables.cpp from the Unicode Character Database.

The tables hold exactly what src/text/unicode_text.cpp needs:
  * White_Space (PropList.txt) as code point ranges;
  * word characters (General_Category L*, Nd, and '_') as code point ranges;
  * the full lower-case mapping: UnicodeData.txt simple lower case, replaced by
    the SpecialCasing.txt lower-case field for entries without a condition;
  * full case folding: CaseFolding.txt statuses C and F;
  * Cased and Case_Ignorable (DerivedCoreProperties.txt) as code point ranges,
    for the one context rule of lower-casing that is applied: Final_Sigma;
  * the simple upper-case mapping (UnicodeData.txt) of each UTF-16 unit that
    is a code point of the Basic Multilingual Plane and maps to one there: the
    way the registry compares key and value names (a unit at a time, so ß
    never matches "SS", the Kelvin sign never matches "k", and surrogates stay
    themselves).

A mapping to a single code point is stored as runs of code points that share
one offset (stride 1, or stride 2 for alternating upper/lower pairs); a mapping
to several code points is stored separately. Both are sorted for binary search.
Before writing, every code point is looked up in the new tables the same way
the C++ code does and compared with the data files, so a faulty table is never
written.

Usage:
  python3 tools/generate_unicode_tables.py [--ucd DIR] [--output FILE] [--check]
--check compares the would-be output with FILE and fails when they differ.
"""

import argparse
import bisect
import os
import re
import sys

MAX_CODE_POINT = 0x10FFFF
LAST_UNIT = 0xFFFF
SURROGATES = range(0xD800, 0xE000)
WORD_CATEGORIES = {"Lu", "Ll", "Lt", "Lm", "Lo", "Nd"}
UNDERSCORE = 0x5F
# Size of MultiMapping::to in src/text/unicode_tables.h.
MULTI_MAPPING_CAPACITY = 3
REPO_ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_OUTPUT = os.path.join(REPO_ROOT, "src", "text", "unicode_tables.cpp")
DEFAULT_UCD = "/usr/share/unicode"


def data_lines(path):
    """Yields the fields of every non-comment, non-blank line."""
    with open(path, encoding="utf-8") as f:
        for line in f:
            content = line.split("#", 1)[0].strip()
            if content:
                yield [field.strip() for field in content.split(";")]


def file_version(path):
    with open(path, encoding="utf-8") as f:
        first = f.readline()
    match = re.search(r"-(\d+\.\d+\.\d+)\.txt", first)
    if not match:
        sys.exit(f"{path}: no version in the first line")
    return match.group(1)


def parse_code_points(text):
    return [int(part, 16) for part in text.split()]


def parse_range(text):
    if ".." in text:
        first, last = text.split("..")
        return int(first, 16), int(last, 16)
    return int(text, 16), int(text, 16)


def read_unicode_data(ucd):
    """Returns (general category, simple lower case, simple upper case), each by code point."""
    categories = {}
    lower = {}
    upper = {}
    range_start = None
    for fields in data_lines(os.path.join(ucd, "UnicodeData.txt")):
        code_point = int(fields[0], 16)
        name, category = fields[1], fields[2]
        if name.endswith(", First>"):
            range_start = code_point
            continue
        if name.endswith(", Last>"):
            for member in range(range_start, code_point + 1):
                categories[member] = category
            range_start = None
            continue
        categories[code_point] = category
        if fields[13]:
            lower[code_point] = int(fields[13], 16)
        if fields[12]:
            upper[code_point] = int(fields[12], 16)
    return categories, lower, upper


def read_white_space(ucd):
    members = set()
    for fields in data_lines(os.path.join(ucd, "PropList.txt")):
        if fields[1] == "White_Space":
            first, last = parse_range(fields[0])
            members.update(range(first, last + 1))
    return members


def read_derived_property(ucd, name):
    members = set()
    for fields in data_lines(os.path.join(ucd, "DerivedCoreProperties.txt")):
        if fields[1] == name:
            first, last = parse_range(fields[0])
            members.update(range(first, last + 1))
    return members


def read_full_lower(ucd, simple_lower):
    """Full lower-case mapping: code point -> tuple, only where it changes something."""
    mapping = {cp: (target,) for cp, target in simple_lower.items() if target != cp}
    for fields in data_lines(os.path.join(ucd, "SpecialCasing.txt")):
        # Fields: code, lower, title, upper, [conditions]. A condition list
        # makes the rule context-dependent: language rules are not applied, and
        # Final_Sigma is applied by the C++ code from the Cased and
        # Case_Ignorable tables (the table keeps the plain mapping to small sigma).
        conditions = fields[4] if len(fields) > 4 else ""
        if conditions:
            continue
        code_point = int(fields[0], 16)
        target = tuple(parse_code_points(fields[1]))
        if target == (code_point,):
            mapping.pop(code_point, None)
        else:
            mapping[code_point] = target
    return mapping


def read_full_folding(ucd):
    mapping = {}
    for fields in data_lines(os.path.join(ucd, "CaseFolding.txt")):
        code_point, status, target = int(fields[0], 16), fields[1], fields[2]
        if status in ("C", "F"):
            mapping[code_point] = tuple(parse_code_points(target))
    return mapping


def read_unit_upper(simple_upper):
    """Simple upper case of single UTF-16 units: {unit: (unit,)}, only where it changes."""
    return {
        cp: (target,)
        for cp, target in simple_upper.items()
        if cp <= LAST_UNIT and target <= LAST_UNIT and cp != target
        and cp not in SURROGATES and target not in SURROGATES
    }


def to_ranges(members):
    ranges = []
    for code_point in sorted(members):
        if ranges and ranges[-1][1] + 1 == code_point:
            ranges[-1][1] = code_point
        else:
            ranges.append([code_point, code_point])
    return [tuple(r) for r in ranges]


def to_runs(single):
    """Groups {code point: target} into (first, last, delta, stride) runs.

    A stride-2 run is only formed where the skipped code points have no mapping
    of their own, so that runs never interleave and one binary search finds
    the only run that can hold a code point.
    """
    runs = []
    for code_point in sorted(single):
        delta = single[code_point] - code_point
        if runs:
            first, last, run_delta, stride = runs[-1]
            if run_delta == delta:
                if code_point == last + 1 and stride == 1:
                    runs[-1] = (first, code_point, delta, 1)
                    continue
                if code_point == last + 2 and last + 1 not in single and stride in (2, None):
                    runs[-1] = (first, code_point, delta, 2)
                    continue
                if code_point == last + 1 and first == last:
                    runs[-1] = (first, code_point, delta, 1)
                    continue
        runs.append((code_point, code_point, delta, None))
    return [(first, last, delta, stride or 1) for first, last, delta, stride in runs]


def split_mapping(mapping):
    single = {cp: target[0] for cp, target in mapping.items() if len(target) == 1}
    multiple = {cp: target for cp, target in mapping.items() if len(target) > 1}
    for cp, target in multiple.items():
        if len(target) > MULTI_MAPPING_CAPACITY:
            sys.exit(f"U+{cp:04X} maps to {len(target)} code points; raise MULTI_MAPPING_CAPACITY")
    return single, multiple


# ---- The same lookups as the C++ code, to check the tables before writing ----


def in_ranges(ranges, code_point):
    index = bisect.bisect_right(ranges, (code_point, MAX_CODE_POINT + 1)) - 1
    return index >= 0 and ranges[index][0] <= code_point <= ranges[index][1]


def look_up(runs, multiple_keys, multiple, code_point):
    index = bisect.bisect_right(multiple_keys, code_point) - 1
    if index >= 0 and multiple_keys[index] == code_point:
        return multiple[code_point]
    index = bisect.bisect_right(runs, (code_point, MAX_CODE_POINT + 1)) - 1
    if index >= 0:
        first, last, delta, stride = runs[index]
        if code_point <= last and (code_point - first) % stride == 0:
            return (code_point + delta,)
    return None


def check_mapping(name, mapping, runs, multiple, last=MAX_CODE_POINT):
    keys = sorted(multiple)
    for code_point in range(last + 1):
        expected = mapping.get(code_point)
        found = look_up(runs, keys, multiple, code_point)
        if found != expected:
            sys.exit(f"{name}: U+{code_point:04X} looks up {found}, data says {expected}")


def check_ranges(name, members, ranges):
    for code_point in range(MAX_CODE_POINT + 1):
        if in_ranges(ranges, code_point) != (code_point in members):
            sys.exit(f"{name}: U+{code_point:04X} is wrongly in or out of the table")


def check_ascii_fast_path(name, mapping):
    """unicode_text.cpp maps ASCII itself: only A-Z to a-z may change there."""
    ascii_part = {cp: t for cp, t in mapping.items() if cp < 0x80}
    expected = {cp: (cp + 0x20,) for cp in range(ord("A"), ord("Z") + 1)}
    if ascii_part != expected:
        sys.exit(f"{name}: ASCII mapping is not plain A-Z to a-z")


def check_white_space_fast_path(members):
    ascii_part = {cp for cp in members if cp < 0x80}
    if ascii_part != {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20}:
        sys.exit("White_Space: ASCII members changed; update is_white_space")


# ---- Output ----


def hex_cp(code_point):
    return f"0x{code_point:04X}"


def format_rows(items, per_line):
    lines = []
    for start in range(0, len(items), per_line):
        lines.append("    " + " ".join(items[start : start + per_line]))
    return "\n".join(lines)


def range_table(name, ranges):
    items = [f"{{{hex_cp(first)}, {hex_cp(last)}}}," for first, last in ranges]
    return (
        f"constexpr CodePointRange {name}[] = {{\n{format_rows(items, 4)}\n}};\n"
    )


def run_table(name, runs):
    items = [
        f"{{{hex_cp(first)}, {hex_cp(last)}, {delta}, {stride}}},"
        for first, last, delta, stride in runs
    ]
    return f"constexpr CaseRun {name}[] = {{\n{format_rows(items, 3)}\n}};\n"


def multi_table(name, multiple):
    items = []
    for cp in sorted(multiple):
        target = list(multiple[cp]) + [0] * (MULTI_MAPPING_CAPACITY - len(multiple[cp]))
        targets = ", ".join(hex_cp(t) for t in target)
        items.append(f"{{{hex_cp(cp)}, {len(multiple[cp])}, {{{targets}}}}},")
    return f"constexpr MultiMapping {name}[] = {{\n{format_rows(items, 2)}\n}};\n"


ACCESSORS = [
    ("CodePointRange", "white_space_ranges", "WHITE_SPACE"),
    ("CodePointRange", "word_character_ranges", "WORD_CHARACTERS"),
    ("CaseRun", "lower_case_runs", "LOWER_RUNS"),
    ("MultiMapping", "lower_case_multi_mappings", "LOWER_MULTI"),
    ("CaseRun", "case_fold_runs", "FOLD_RUNS"),
    ("MultiMapping", "case_fold_multi_mappings", "FOLD_MULTI"),
    ("CodePointRange", "cased_ranges", "CASED"),
    ("CodePointRange", "case_ignorable_ranges", "CASE_IGNORABLE"),
    ("CaseRun", "unit_upper_case_runs", "UNIT_UPPER_RUNS"),
]


def accessor_functions():
    return "\n".join(
        f"std::span<const {element}> {function}() {{\n    return {table};\n}}"
        for element, function, table in ACCESSORS
    )


def render(version, white_space, word, cased, case_ignorable, lower_runs, lower_multi, fold_runs,
           fold_multi, unit_upper_runs):
    accessors = accessor_functions()
    return f"""\
// GENERATED FILE, do not edit. Written by tools/generate_unicode_tables.py from
// the Unicode Character Database {version} (Debian package unicode-data, in
// /usr/share/unicode). Regenerate with:
//     python3 tools/generate_unicode_tables.py
#include "text/unicode_tables.h"

namespace unicode_tables {{
namespace {{

// clang-format off
// White_Space property.
{range_table("WHITE_SPACE", white_space)}
// General_Category L* or Nd, and the underscore.
{range_table("WORD_CHARACTERS", word)}
// Full lower-case mapping to one code point.
{run_table("LOWER_RUNS", lower_runs)}
// Full lower-case mapping to several code points.
{multi_table("LOWER_MULTI", lower_multi)}
// Case folding (statuses C and F) to one code point.
{run_table("FOLD_RUNS", fold_runs)}
// Case folding (status F) to several code points.
{multi_table("FOLD_MULTI", fold_multi)}
// Cased property (context of Final_Sigma).
{range_table("CASED", cased)}
// Case_Ignorable property (context of Final_Sigma).
{range_table("CASE_IGNORABLE", case_ignorable)}
// Simple upper-case mapping of UTF-16 units (Basic Multilingual Plane only).
{run_table("UNIT_UPPER_RUNS", unit_upper_runs)}// clang-format on

}} // namespace

{accessors}
}} // namespace unicode_tables
"""


def build(ucd):
    versions = {
        file_version(os.path.join(ucd, name))
        for name in ("CaseFolding.txt", "SpecialCasing.txt", "PropList.txt",
                     "DerivedCoreProperties.txt")
    }
    if len(versions) != 1:
        sys.exit(f"data files of different Unicode versions: {sorted(versions)}")
    version = versions.pop()

    categories, simple_lower, simple_upper = read_unicode_data(ucd)
    white_space = read_white_space(ucd)
    word = {cp for cp, category in categories.items() if category in WORD_CATEGORIES}
    word.add(UNDERSCORE)
    lower = read_full_lower(ucd, simple_lower)
    folding = read_full_folding(ucd)

    check_white_space_fast_path(white_space)
    check_ascii_fast_path("lower case", lower)
    check_ascii_fast_path("case folding", folding)
    unit_upper = read_unit_upper(simple_upper)
    ascii_upper = {cp: t for cp, t in unit_upper.items() if cp < 0x80}
    if ascii_upper != {cp: (cp - 0x20,) for cp in range(ord("a"), ord("z") + 1)}:
        sys.exit("unit upper case: ASCII mapping is not plain a-z to A-Z")

    white_space_ranges = to_ranges(white_space)
    word_ranges = to_ranges(word)
    check_ranges("White_Space", white_space, white_space_ranges)
    check_ranges("word characters", word, word_ranges)
    cased = read_derived_property(ucd, "Cased")
    case_ignorable = read_derived_property(ucd, "Case_Ignorable")
    cased_ranges = to_ranges(cased)
    case_ignorable_ranges = to_ranges(case_ignorable)
    check_ranges("Cased", cased, cased_ranges)
    check_ranges("Case_Ignorable", case_ignorable, case_ignorable_ranges)

    tables = []
    for name, mapping in (("lower case", lower), ("case folding", folding)):
        single, multiple = split_mapping(mapping)
        runs = to_runs(single)
        check_mapping(name, mapping, runs, multiple)
        tables.extend([runs, multiple])
    unit_upper_runs = to_runs({cp: target[0] for cp, target in unit_upper.items()})
    check_mapping("unit upper case", unit_upper, unit_upper_runs, {}, LAST_UNIT)
    tables.append(unit_upper_runs)

    return render(version, white_space_ranges, word_ranges, cased_ranges, case_ignorable_ranges,
                  *tables)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--ucd", default=DEFAULT_UCD, help="folder of the UCD text files")
    parser.add_argument("--output", default=DEFAULT_OUTPUT, help="C++ file to write")
    parser.add_argument("--check", action="store_true", help="only compare with --output")
    args = parser.parse_args()

    text = build(args.ucd)
    if args.check:
        try:
            with open(args.output, encoding="utf-8", newline="") as f:
                current = f.read()
        except FileNotFoundError:
            current = None
        if current != text:
            sys.exit(f"{args.output} is out of date; run {sys.argv[0]}")
        print(f"{args.output} is up to date")
        return
    with open(args.output, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    print(f"wrote {args.output}")


if __name__ == "__main__":
    main()
