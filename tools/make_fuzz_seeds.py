#!/usr/bin/env python3
"""Writes the fuzzers' seed corpus (tests/fuzz/corpus/<target>/) from example
inputs, encoded as the fuzz targets read them: UTF-16LE code units."""
import hashlib
import pathlib

ROOT = pathlib.Path(__file__).resolve().parent.parent / "tests" / "fuzz" / "corpus"

PATHS = [
    "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Spooler",
    "  hklm/system/currentcontrolset  ", "Computer\\HKEY_CURRENT_USER\\Software",
    "computer\\HKEY_CURRENT_USER\\Software", "HKCU:\\Software\\X", "HKEY_CURRENT_USER:\\Software",
    "HKU", "HKLM\\", "HKLMX\\Software", "SYSTEM\\CurrentControlSet", "", "HKLM\\\\SYSTEM",
    "HKLM:", "HKLM:\\", "hkcu:/Software", "Computer\\HKLM:\\Software", "Computer\\Computer\\HKLM",
    "HKLM \\SYSTEM", "HKLM\\Software\u00a0", "HKCC\\a/b", "HK\u017fM\\x", "\u0131hkcu\\x",
]
DWORDS = [
    "Disabled (4)", "Manual (3)", "Automatic (2)", "System (1) - drivers only",
    "Boot (0) - drivers only", "(12) Manual (3)", "3", "007", "set 3 please", "4 - Disabled",
    "-4", "+4", "4.5", "", "Disabled", "abc4", "4th", "0x10", "( 4)", "1,000", "(-1)", "abc(4)",
    "4294967300", "123456789012345678901234567890", "\uff14", "\u00e94",
]
NAMES = [
    "HKLM_SYSTEM\\CurrentControlSet\\Services\\Spooler", "HKLM_SOFTWARE\\_Test",
    "HKCU_Software\\My App (x86) [1]", "HKLM_" + "A" * 200, "HKCU_\u00e4\U0001f600.-_",
]
UNICODE = [
    " \t\r\n\u00a0\u3000\u2028\u2029x\u200b", "\u0130STANBUL", "Stra\u00dfe \ufb01",
    "\U00010400\ud800x\udc00", "\u212a\u03a3", "",
]
REG_TEXTS = [
    "\r\n[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Svc]\r\n"
    "\"Start\"=dword:00000004\r\n@=\"x \\\"q\\\" \\\\\"\r\n\"Gone\"=-\r\n",
    "\r\n[HKEY_CURRENT_USER\\A]\r\n\"Bin\"=hex:00,01,02,\\\r\n  03\r\n"
    "\"M\"=hex(7):61,00,00,00,00,00\r\n\"Q\"=hex(b):01,00,00,00,00,00,00,00\r\n",
    "\r\n; note\r[HKEY_CURRENT_USER\\Hidden]\r\"x\"=\"y\"\n[-HKEY_CURRENT_USER\\B]\r\n",
    "\r\n[HKEY_CURRENT_USER\\Stra\u00dfe]\r\n\"Wert\u00df\"=dword:1\r\n\"WertSS\"=hex(4):02\r\n",
]


def utf16(text):
    return text.encode("utf-16-le", "surrogatepass")


def write(target, items, prefix=b""):
    folder = ROOT / target
    folder.mkdir(parents=True, exist_ok=True)
    for item in items:
        data = prefix + utf16(item)
        (folder / hashlib.sha1(data).hexdigest()[:16]).write_bytes(data)


write("fuzz_registry_path", PATHS)
write("fuzz_dword_text", DWORDS)
write("fuzz_safe_filename", NAMES, prefix=bytes([120]))
write("fuzz_unicode_text", UNICODE + PATHS)
write("fuzz_reg_text", REG_TEXTS)
