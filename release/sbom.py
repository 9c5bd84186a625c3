#!/usr/bin/env python3
"""Writes the release's SBOM: an SPDX 2.3 JSON document with the release's artefacts, every file
in them with its SHA-1 and SHA-256, and every component compiled into the files that are built
here, with the version of the Debian package it came from and its licence.

Which component went into which program is read from the release trees' build graphs (ninja's
command lists), not written down here: tinyxml2 where its source is compiled in, CLI11 where its
headers are on the include path, libssp where stack protection is asked for. Every program
links the MinGW-w64 run time, winpthreads and libgcc/libstdc++ statically.

Deterministic: the creation time is SOURCE_DATE_EPOCH, and the document's namespace is derived
from the checksums of what it describes.
"""

import argparse
import hashlib
import json
import os
import re
import subprocess
import sys
import time
import uuid

# The programs built here: where each comes from, and its architecture.
BUILT = {
    "QDRSettingTool.exe": ("win32", "settingtool/QDRSettingTool.exe", "i686"),
    "qdrset.exe": ("win32", "settingtool/qdrset.exe", "i686"),
    "HBTInstaller.exe": ("win32", "installer/HBTInstaller.exe", "i686"),
    "driver/amd64/QDRDriverUI.dll": ("win64", "label/lpdriverui/QDRDriverUI.dll", "x86_64"),
    "driver/x86/QDRDriverUI.dll": ("win32", "label/lpdriverui/QDRDriverUI.dll", "i686"),
}
TRIPLET_PACKAGE = {"i686": "i686", "x86_64": "x86-64"}

# The components: their names, how their version is found, licences as SPDX expressions.
GCC_EXCEPTION = "GPL-3.0-or-later WITH GCC-exception-3.1"
PUBLIC_DOMAIN = "LicenseRef-public-domain"


def debian_version(package):
    result = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package], capture_output=True, text=True)
    if result.returncode != 0 or not result.stdout:
        sys.exit(f"sbom: Debian package {package} is not installed")
    return result.stdout


def ninja_commands(tree, target):
    target_path = {
        "QDRSettingTool": "settingtool/QDRSettingTool.exe",
        "qdrset": "settingtool/qdrset.exe",
        "HBTInstaller": "installer/HBTInstaller.exe",
        "QDRDriverUI": "label/lpdriverui/QDRDriverUI.dll",
    }[target]
    result = subprocess.run(["ninja", "-C", tree, "-t", "commands", target_path], capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"sbom: cannot read the build commands of {target} in {tree}: {result.stderr.strip()}")
    return result.stdout


def components_of(tree, relative, arch):
    """The components compiled or linked into one program, as (key, package, name, licence)."""
    target = os.path.splitext(os.path.basename(relative))[0]
    commands = ninja_commands(tree, target)
    triplet = TRIPLET_PACKAGE[arch]
    found = [
        ("mingw-crt-" + arch, "mingw-w64-%s-dev" % triplet, "MinGW-w64 runtime (CRT), " + arch,
         "ZPL-2.1 AND " + PUBLIC_DOMAIN),
        ("winpthreads-" + arch, "mingw-w64-%s-dev" % triplet, "winpthreads, " + arch, "MIT AND BSD-3-Clause"),
        ("libstdcxx-" + arch, "g++-mingw-w64-%s-posix" % triplet, "libstdc++ and libgcc, " + arch, GCC_EXCEPTION),
    ]
    if re.search(r"tinyxml2\.cpp", commands):
        found.append(("tinyxml2", "libtinyxml2-dev", "tinyxml2", "Zlib"))
    if re.search(r"[/ ]cli11\b", commands):
        found.append(("cli11", "libcli11-dev", "CLI11", "BSD-3-Clause"))
    if re.search(r"-fstack-protector|-lssp\b", commands):
        found.append(("libssp-" + arch, "gcc-mingw-w64-%s-posix" % triplet, "libssp, " + arch, GCC_EXCEPTION))
    return found


def spdx_id(text):
    return re.sub(r"[^A-Za-z0-9.-]", "-", text)


def file_digests(path):
    sha1, sha256 = hashlib.sha1(), hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 16), b""):
            sha1.update(block)
            sha256.update(block)
    return sha1.hexdigest(), sha256.hexdigest()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--version", required=True)
    parser.add_argument("--epoch", type=int, required=True)
    parser.add_argument("--sums", required=True, help="SHA256SUMS; the files it lists are described")
    parser.add_argument("--win32-tree", required=True)
    parser.add_argument("--win64-tree", required=True)
    parser.add_argument("--tinyxml2-source", required=True)
    parser.add_argument("--msi", required=True)
    parser.add_argument("--zip")
    parser.add_argument("--files", required=True, help="the artefacts' inner files, each under its artefact's folder")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    # The checksums of every listed file: artefacts by name, inner files under the artefact's
    # folder name.
    sums = {}
    with open(args.sums, encoding="utf-8") as f:
        for line in f:
            digest, name = line.rstrip("\n").split("  ", 1)
            sums[name] = digest

    trees = {"win32": args.win32_tree, "win64": args.win64_tree}
    artefacts = [("SettingTool", args.msi, "Orvanta打印机设置工具")]
    if args.zip:
        artefacts.append(("DriverPackage", args.zip, "Orvanta driver package"))

    packages, files, relationships = [], [], []
    components = {}
    versions = {}

    def version_of(package):
        if package not in versions:
            versions[package] = debian_version(package)
        return versions[package]

    for key, artefact, title in artefacts:
        folder = os.path.splitext(artefact)[0]
        package_id = "SPDXRef-Package-" + key
        inner = sorted(name for name in sums if name.startswith(folder + "/"))
        if not inner:
            sys.exit(f"sbom: SHA256SUMS lists no file inside {artefact}")
        file_ids, sha1s = [], []
        for name in inner:
            relative = name[len(folder) + 1:]
            file_id = "SPDXRef-File-" + spdx_id(name)
            sha1, sha256 = file_digests(os.path.join(args.files, name))
            if sha256 != sums[name]:
                sys.exit(f"sbom: {name} differs from its line in SHA256SUMS")
            entry = {
                "fileName": "./" + name,
                "SPDXID": file_id,
                "checksums": [
                    {"algorithm": "SHA1", "checksumValue": sha1},
                    {"algorithm": "SHA256", "checksumValue": sha256},
                ],
                "licenseConcluded": "NOASSERTION",
                "copyrightText": "NOASSERTION",
            }
            built = BUILT.get(relative)
            if built:
                entry["fileTypes"] = ["BINARY"]
                entry["comment"] = "Built from this release's sources for %s, signed." % built[2]
                for component in components_of(trees[built[0]], built[1], built[2]):
                    components[component[0]] = component
                    relationships.append({
                        "spdxElementId": file_id,
                        "relationshipType": "STATIC_LINK",
                        "relatedSpdxElement": "SPDXRef-Package-" + spdx_id(component[0]),
                    })
            else:
                entry["comment"] = "Supplied by the printer's maker; not built here."
            files.append(entry)
            file_ids.append(file_id)
            sha1s.append(sha1)
        packages.append({
            "name": "Orvanta-" + key,
            "SPDXID": package_id,
            "versionInfo": args.version,
            "packageFileName": artefact,
            "supplier": "Organization: Orvanta",
            "downloadLocation": "NOASSERTION",
            "filesAnalyzed": True,
            "hasFiles": file_ids,
            "packageVerificationCode": {
                "packageVerificationCodeValue": hashlib.sha1("".join(sorted(sha1s)).encode()).hexdigest()
            },
            "checksums": [{"algorithm": "SHA256", "checksumValue": sums[artefact]}],
            "licenseConcluded": "NOASSERTION",
            "licenseDeclared": "NOASSERTION",
            "licenseInfoFromFiles": ["NOASSERTION"],
            "copyrightText": "NOASSERTION",
            "description": title,
            "primaryPackagePurpose": "INSTALL" if artefact.endswith(".msi") else "ARCHIVE",
        })
        relationships.append({
            "spdxElementId": "SPDXRef-DOCUMENT",
            "relationshipType": "DESCRIBES",
            "relatedSpdxElement": package_id,
        })

    for key, package, name, licence in sorted(components.values()):
        version = version_of(package)
        if key == "tinyxml2":
            # The Windows builds compile tinyxml2's Debian source of the same version.
            source_version = open(os.path.join(args.tinyxml2_source, ".version")).read().strip()
            if source_version != version:
                sys.exit(f"sbom: tinyxml2 source {source_version} differs from libtinyxml2-dev {version}")
        packages.append({
            "name": name,
            "SPDXID": "SPDXRef-Package-" + spdx_id(key),
            "versionInfo": version,
            "supplier": "Organization: Debian",
            "downloadLocation": "NOASSERTION",
            "filesAnalyzed": False,
            "licenseConcluded": licence,
            "licenseDeclared": licence,
            "copyrightText": "NOASSERTION",
            "sourceInfo": "Debian package %s %s" % (package, version),
            "primaryPackagePurpose": "LIBRARY",
        })

    # The namespace is unique to the content it describes.
    digest = hashlib.sha256(open(args.sums, "rb").read()).hexdigest()
    namespace = uuid.uuid5(uuid.NAMESPACE_URL, "orvanta-release/%s/%s" % (args.version, digest))
    document = {
        "spdxVersion": "SPDX-2.3",
        "dataLicense": "CC0-1.0",
        "SPDXID": "SPDXRef-DOCUMENT",
        "name": "Orvanta printer software %s" % args.version,
        "documentNamespace": "https://spdx.org/spdxdocs/orvanta-printer-software-%s-%s" % (args.version, namespace),
        "creationInfo": {
            "created": time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(args.epoch)),
            "creators": ["Organization: Orvanta", "Tool: orvanta-release-sbom"],
        },
        "packages": packages,
        "files": files,
        "relationships": relationships,
        "hasExtractedLicensingInfos": [{
            "licenseId": PUBLIC_DOMAIN,
            "name": "public domain",
            "extractedText": "Parts of the MinGW-w64 runtime are in the public domain "
                             "(Debian's copyright file of mingw-w64-common lists them).",
        }],
    }
    with open(args.out, "w", encoding="utf-8") as f:
        json.dump(document, f, ensure_ascii=False, indent=2, sort_keys=False)
        f.write("\n")


if __name__ == "__main__":
    main()
