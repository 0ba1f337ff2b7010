#!/usr/bin/env python3
"""Checks the release's winget manifests (a folder of the three files) against
what the Windows Package Manager's manifest schema 1.6.0 requires of them
(manifest.version, .defaultLocale and .installer 1.6.0: the required
properties, the patterns and enumerations of those this package uses), and
that each installer's SHA-256 is that of the file it names in the release
folder. Prints every fault; exit status 1 when there is one.
Usage: check_winget_manifests.py MANIFEST_FOLDER RELEASE_FOLDER"""
import hashlib
import os
import re
import sys

import yaml

IDENTIFIER = r"^[^\.\s\\/:\*\?\"<>\|\x01-\x1f]{1,32}(\.[^\.\s\\/:\*\?\"<>\|\x01-\x1f]{1,32}){1,7}$"
VERSION = r"^[^\\/:\*\?\"<>\|\x01-\x1f]+$"
MANIFEST_VERSION = r"^1\.(6|[7-9]|[1-9][0-9]+)\.[0-9]+$"  # 1.6.0 or later
SHA256 = r"^[A-Fa-f0-9]{64}$"
URL = r"^([Hh][Tt][Tt][Pp][Ss]?)://.+$"
ARCHITECTURES = {"x86", "x64", "arm", "arm64", "neutral"}
INSTALLER_TYPES = {"msix", "msi", "appx", "exe", "zip", "inno", "nullsoft", "wix", "burn",
                   "pwa", "portable"}
NESTED_TYPES = {"msix", "msi", "appx", "exe", "inno", "nullsoft", "wix", "burn", "portable"}
SCOPES = {"user", "machine"}

REQUIRED = {
    "version": ["PackageIdentifier", "PackageVersion", "DefaultLocale", "ManifestType",
                "ManifestVersion"],
    "defaultLocale": ["PackageIdentifier", "PackageVersion", "PackageLocale", "Publisher",
                      "PackageName", "License", "ShortDescription", "ManifestType",
                      "ManifestVersion"],
    "installer": ["PackageIdentifier", "PackageVersion", "Installers", "ManifestType",
                  "ManifestVersion"],
}

faults = []


def fault(text):
    faults.append(text)


def matches(pattern, value, what):
    if not isinstance(value, str) or not re.match(pattern, value):
        fault(f"{what}: {value!r} does not match {pattern}")


def check_common(name, manifest, kind):
    for key in REQUIRED[kind]:
        if key not in manifest:
            fault(f"{name}: no {key}")
    if manifest.get("ManifestType") != kind:
        fault(f"{name}: ManifestType is {manifest.get('ManifestType')!r}, not {kind!r}")
    matches(IDENTIFIER, manifest.get("PackageIdentifier"), f"{name} PackageIdentifier")
    matches(VERSION, str(manifest.get("PackageVersion")), f"{name} PackageVersion")
    matches(MANIFEST_VERSION, str(manifest.get("ManifestVersion")), f"{name} ManifestVersion")


def sha256_of(path):
    with open(path, "rb") as file:
        return hashlib.sha256(file.read()).hexdigest().upper()


def check_installer(name, installer, release):
    for key in ("Architecture", "InstallerUrl", "InstallerSha256"):
        if key not in installer:
            fault(f"{name}: an installer has no {key}")
    if installer.get("Architecture") not in ARCHITECTURES:
        fault(f"{name}: Architecture {installer.get('Architecture')!r}")
    kind = installer.get("InstallerType")
    if kind not in INSTALLER_TYPES:
        fault(f"{name}: InstallerType {kind!r}")
    matches(URL, installer.get("InstallerUrl"), f"{name} InstallerUrl")
    matches(SHA256, installer.get("InstallerSha256"), f"{name} InstallerSha256")
    if "Scope" in installer and installer["Scope"] not in SCOPES:
        fault(f"{name}: Scope {installer['Scope']!r}")
    if kind == "zip":
        if installer.get("NestedInstallerType") not in NESTED_TYPES:
            fault(f"{name}: NestedInstallerType {installer.get('NestedInstallerType')!r}")
        files = installer.get("NestedInstallerFiles") or []
        if not files:
            fault(f"{name}: a zip installer without NestedInstallerFiles")
        for nested in files:
            path = nested.get("RelativeFilePath")
            if not path or len(path) > 512:
                fault(f"{name}: RelativeFilePath {path!r}")
            alias = nested.get("PortableCommandAlias")
            if alias is not None and not 1 <= len(alias) <= 40:
                fault(f"{name}: PortableCommandAlias {alias!r}")
    file_name = str(installer.get("InstallerUrl", "")).rsplit("/", 1)[-1]
    local = os.path.join(release, file_name)
    if not os.path.isfile(local):
        fault(f"{name}: {file_name} is not in {release}")
    elif sha256_of(local) != str(installer.get("InstallerSha256", "")).upper():
        fault(f"{name}: InstallerSha256 is not the SHA-256 of {file_name}")


def main():
    folder, release = sys.argv[1], sys.argv[2]
    manifests = {}
    for file_name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, file_name), encoding="utf-8") as file:
            manifests[file_name] = yaml.safe_load(file)
    kinds = {manifest.get("ManifestType"): name for name, manifest in manifests.items()}
    for kind in REQUIRED:
        if kind not in kinds:
            fault(f"no {kind} manifest in {folder}")
    for name, manifest in manifests.items():
        kind = manifest.get("ManifestType")
        if kind in REQUIRED:
            check_common(name, manifest, kind)
    identities = {(m.get("PackageIdentifier"), str(m.get("PackageVersion")))
                  for m in manifests.values()}
    if len(identities) != 1:
        fault(f"the manifests name different packages: {sorted(identities)}")
    if "installer" in kinds:
        name = kinds["installer"]
        installers = manifests[name].get("Installers") or []
        if not 1 <= len(installers) <= 1024:
            fault(f"{name}: {len(installers)} installers")
        for installer in installers:
            check_installer(name, installer, release)
    for text in faults:
        print(text)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
