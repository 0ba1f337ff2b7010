#!/usr/bin/env python3
"""Adds up the GoogleTest XML reports of a test run and prints one closing line,
"tests: N passed, N failed". Fails when there is no report or any test failed."""
import pathlib
import sys
import xml.etree.ElementTree as ElementTree

reports = sorted(pathlib.Path(sys.argv[1]).glob("*.xml"))
total = failed = skipped = 0
for report in reports:
    root = ElementTree.parse(report).getroot()
    for case in root.iter("testcase"):
        total += 1
        if case.find("failure") is not None or case.find("error") is not None:
            failed += 1
        elif case.find("skipped") is not None or case.get("result") == "skipped":
            skipped += 1
passed = total - failed - skipped
print(f"Windows test programs: {len(reports)} reports read")
print(f"tests: {passed} passed, {failed} failed, {skipped} skipped")
sys.exit(0 if reports and failed == 0 else 1)
