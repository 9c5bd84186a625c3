#!/usr/bin/env python3
"""Writes the release's SBOM: an SPDX 2.3 JSON document with the release's artefacts, every file
in them with its SHA-1 and SHA-256, and every component compiled into the files that are built
here, with the version of the Debian package it came from and its licence.

What went into each program is read from the release trees, not written down here: the link
map of the program (the release build writes one, NAME.map) names every object and archive
member the linker took, and ninja's dependency records name the headers each of our objects
included (CLI11 is headers only). The Debian package that owns each library or header gives
the version.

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

# The programs built here, by their place in the package: the tree and the link target.
BUILT = {
    "QDRSettingTool.exe": ("win32", "QDRSettingTool", "i686"),
    "qdrset.exe": ("win32", "qdrset", "i686"),
    "HBTInstaller.exe": ("win32", "HBTInstaller", "i686"),
    "driver/amd64/QDRDriverUI.dll": ("win64", "QDRDriverUI", "x86_64"),
    "driver/x86/QDRDriverUI.dll": ("win32", "QDRDriverUI", "i686"),
}

GCC_EXCEPTION = "GPL-3.0-or-later WITH GCC-exception-3.1"
PUBLIC_DOMAIN = "LicenseRef-public-domain"
# Components by the file they come from: (key, name, licence as an SPDX expression).
LIBRARIES = [
    (r"/libtinyxml2\.a$", "tinyxml2", "tinyxml2", "Zlib"),
    (r"/lib(stdc\+\+|supc\+\+)\.a$", "libstdcxx", "libstdc++", GCC_EXCEPTION),
    (r"/libgcc(_eh)?\.a$", "libgcc", "libgcc", GCC_EXCEPTION),
    (r"/lib(ssp|ssp_nonshared)\.a$", "libssp", "libssp", GCC_EXCEPTION),
    (r"/lib(win)?pthread\.a$", "winpthreads", "winpthreads", "MIT AND BSD-3-Clause"),
    (r"/(lib(mingw32|mingwex|msvcrt|moldname)\.a|crt2u?\.o|dllcrt2\.o)$", "mingw-crt", "MinGW-w64 runtime (CRT)",
     "ZPL-2.1 AND " + PUBLIC_DOMAIN),
]
CLI11 = ("cli11", "CLI11", "BSD-3-Clause")


def run(command):
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit("sbom: %s failed: %s" % (" ".join(command), result.stderr.strip()))
    return result.stdout


owners = {}


def debian_package(path):
    """The Debian package that installed `path`, and its version."""
    path = os.path.realpath(path)
    if path not in owners:
        result = subprocess.run(["dpkg", "-S", path], capture_output=True, text=True)
        if result.returncode != 0:
            sys.exit("sbom: no Debian package owns %s" % path)
        package = result.stdout.split(":")[0].strip()
        owners[path] = (package, run(["dpkg-query", "-W", "-f=${Version}", package]))
    return owners[path]


def linked_inputs(tree, target):
    """What the linker took for `target`: our objects (with the archive they came from, if
    any) and the outside libraries and start files, from its link map."""
    objects, outside = set(), set()
    with open(os.path.join(tree, target + ".map"), encoding="utf-8", errors="replace") as f:
        text = f.read()
    # The map's first section lists the archive members, up to the next section's title.
    members = ""
    if text.startswith("Archive member included"):
        members = re.split(r"\n(?:Allocating common symbols|Discarded input sections|Memory Configuration)\n", text)[0]
    for archive, member in re.findall(r"^(\S+\.a)\((\S+?)\)", members, re.M):
        (outside if os.path.isabs(archive) else objects).add((archive, member))
    for path in re.findall(r"^LOAD (\S+)$", text, re.M):
        if os.path.isabs(path):
            outside.add((path, ""))
        elif path.endswith(".obj"):
            objects.add(("", path))
    return objects, outside


tree_deps = {}


def headers_of(tree, archive, member):
    """The headers our object included, from ninja's records (an archive member is found by its
    library's object folder and its file name)."""
    if tree not in tree_deps:
        deps, current = {}, None
        for line in run(["ninja", "-C", tree, "-t", "deps"]).splitlines():
            if line and not line.startswith(" "):
                current = deps.setdefault(line.split(":")[0], set())
            elif current is not None and line.strip():
                current.add(line.strip())
        tree_deps[tree] = deps
    if archive:
        library = os.path.basename(archive)[3:-2]  # libNAME.a
        pattern = re.compile(r"(^|/)CMakeFiles/%s\.dir/(.*/)?%s$" % (re.escape(library), re.escape(member)))
    else:
        pattern = re.compile("^%s$" % re.escape(member))
    headers = set()
    for obj, included in tree_deps[tree].items():
        if pattern.search(obj):
            headers |= included
    return headers


def components_of(tree, target, arch):
    """Each component compiled or linked into one program: (key, name, licence, package, version)."""
    objects, outside = linked_inputs(tree, target)
    found = {}
    for path, _ in sorted(outside):
        full = path if os.path.isabs(path) else os.path.join(tree, path)
        for pattern, key, name, licence in LIBRARIES:
            if re.search(pattern, path):
                package, version = debian_package(full) if key != "tinyxml2" else (None, None)
                found[key] = (key, name, licence, package, version)
    for archive, member in sorted(objects):
        if os.path.basename(archive) == "libtinyxml2.a":
            found["tinyxml2"] = ("tinyxml2", "tinyxml2", "Zlib", None, None)
            continue
        for header in headers_of(tree, archive, member):
            if re.search(r"/CLI/CLI\.hpp$", header):
                package, version = debian_package(header)
                found[CLI11[0]] = (CLI11[0], CLI11[1], CLI11[2], package, version)
    result = []
    for key, name, licence, package, version in found.values():
        if key == "tinyxml2":
            # The Windows builds compile tinyxml2's Debian source, the version of libtinyxml2-dev.
            package, version = "libtinyxml2-dev", run(["dpkg-query", "-W", "-f=${Version}", "libtinyxml2-dev"])
        elif key not in ("cli11",):
            key, name = key + "-" + arch, name + ", " + arch
        result.append((key, name, licence, package, version))
    # In one order whatever order the sets gave: the document is the same from run to run.
    return sorted(result)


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

    for key, name, licence, package, version in sorted(components.values()):
        if key == "tinyxml2":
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
