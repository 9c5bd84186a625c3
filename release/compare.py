#!/usr/bin/env python3
"""Compares two releases (two dist/ folders) made from one commit, as far as signatures allow.
Unpacks each (the zip as "Extract All" does, the MSI with msiextract) and compares:
  - a file without a signature: byte for byte;
  - a signed PE file built here: with its signature removed (osslsigncode remove-signature),
    byte for byte, and its Authenticode digest;
  - the MSI, whose cabinet holds the signed programs (compared unpacked), whose MsiFileHash
    table holds their hashes, whose File table their sizes and whose package code is derived
    from them: every other table, the rest of the File table and the rest of its summary;
  - HBTInstaller.exe, which carries the list of its package's files with their SHA-256: the
    list's lines of the files signed here follow their signatures, so it is compared with its
    list taken out, and each release's list must be that of its own package.
The files of the dist folders themselves (the zip, SHA256SUMS and the SBOM hold the signed
files' hashes, README.txt and a test CA say how the release was signed) are compared byte for
byte only with --bytes (and the MSI too). With --tsa-ca ROOT every signed file of the first release must
carry a countersignature that verifies against ROOT.
  compare.py [--bytes] [--tsa-ca ROOT] DIST_A DIST_B     exit 0 when the releases are the same"""
import argparse
import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

LIST_NAME = "HBTInstaller.exe"


def artefacts(dist):
    names = {}
    for line in open(os.path.join(dist, "SHA256SUMS"), encoding="utf-8"):
        name = line.rstrip("\n").split("  ", 1)[1]
        if "/" not in name:
            names[os.path.splitext(name)[1]] = name
    return names


def unpack(dist, into):
    names = artefacts(dist)
    files = {}
    for suffix, name in names.items():
        folder = os.path.join(into, os.path.splitext(name)[0])
        if suffix == ".zip":
            with zipfile.ZipFile(os.path.join(dist, name)) as z:
                z.extractall(folder)
        elif suffix == ".msi":
            raw = os.path.join(into, "msi-raw")
            subprocess.run(["msiextract", "-C", raw, os.path.join(dist, name)], check=True, capture_output=True)
            os.makedirs(folder, exist_ok=True)
            for root, _, found in os.walk(raw):
                for f in found:
                    shutil.move(os.path.join(root, f), os.path.join(folder, f))
            shutil.rmtree(raw)
        files[name] = os.path.join(dist, name)
    for root, _, found in os.walk(into):
        for f in found:
            path = os.path.join(root, f)
            files[os.path.relpath(path, into)] = path
    return files


def signed(path):
    data = open(path, "rb").read(1 << 20)
    if data.startswith(b"\xd0\xcf\x11\xe0"):  # an MSI: a compound file with a DigitalSignature stream
        return "\x05DigitalSignature".encode("utf-16-le") in open(path, "rb").read()
    if not data.startswith(b"MZ") or len(data) < 0x40:
        return False
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    magic = struct.unpack_from("<H", data, pe + 24)[0]
    directories = pe + 24 + (96 if magic == 0x10B else 112)
    return struct.unpack_from("<II", data, directories + 8 * 4)[1] != 0  # the certificate table


def unsigned_copy(path, work):
    out = os.path.join(work, "unsigned-%d" % len(os.listdir(work)))
    subprocess.run(["osslsigncode", "remove-signature", "-in", path, "-out", out], check=True, capture_output=True)
    return open(out, "rb").read()


def digest(path):
    text = subprocess.run(["osslsigncode", "verify", "-in", path], capture_output=True, text=True).stdout
    found = re.search(r"Calculated message digest\s*:\s*([0-9A-F]+)", text)
    return found.group(1) if found else None


def without_signed_sizes(file_table):
    """The File table with the sizes of its programs left out: a signature's length follows its
    timestamp (the countersignature's DER numbers), so two timestamped builds differ there."""
    lines = file_table.split(b"\n")
    for i, line in enumerate(lines[3:], 3):  # after the column names, types and the table's key
        cells = line.split(b"\t")
        if len(cells) > 3 and cells[2].lower().endswith((b".exe", b".dll")):
            cells[3] = b"(signed)"
            lines[i] = b"\t".join(cells)
    return b"\n".join(lines)


def msi_core(path):
    """An MSI's tables but MsiFileHash and its programs' sizes, and its summary but the package
    code."""
    run = lambda *command: subprocess.run(["msiinfo", *command], check=True, capture_output=True).stdout
    tables = [t for t in run("tables", path).decode().split() if t not in ("_SummaryInformation", "MsiFileHash")]
    summary = [line for line in run("suminfo", path).splitlines() if not line.startswith(b"Revision number")]
    exported = [(t, run("export", path, t)) for t in sorted(tables)]
    return summary, [(t, without_signed_sizes(e) if t == "File" else e) for t, e in exported]


def package_list(files, package):
    """The list dist.sh builds into HBTInstaller.exe: every other file of the package."""
    lines = []
    prefix = package + os.sep
    for name in sorted(n for n in files if n.startswith(prefix)):
        relative = name[len(prefix):].replace(os.sep, "/")
        if relative != LIST_NAME:
            lines.append("%s  %s\n" % (hashlib.sha256(open(files[name], "rb").read()).hexdigest(), relative))
    return "".join(lines).encode("utf-8")


def without_list(data, listed):
    at = data.find(listed)
    if at < 0:
        return None
    data = data[:at] + b"\0" * len(listed) + data[at + len(listed):]
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    return data[:pe + 88] + b"\0\0\0\0" + data[pe + 92:]  # the PE checksum covers the list


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bytes", action="store_true")
    parser.add_argument("--tsa-ca")
    parser.add_argument("a")
    parser.add_argument("b")
    args = parser.parse_args()
    differ = 0

    def report(same, what, name):
        nonlocal differ
        print(("same" if same else "DIFFERENT") + (" (%s)" % what if what else "") + ": " + name)
        differ |= not same

    with tempfile.TemporaryDirectory() as work:
        a = unpack(args.a, os.path.join(work, "a"))
        b = unpack(args.b, os.path.join(work, "b"))
        strip = os.path.join(work, "strip")
        os.mkdir(strip)
        for name in sorted(set(a) | set(b)):
            whole = os.sep not in name  # an artefact or another file of the dist folder
            if name not in a or name not in b:
                if whole and not args.bytes:
                    print("not compared (in one release only): " + name)
                else:
                    report(False, "in one release only", name)
                continue
            if signed(a[name]) and args.tsa_ca:
                text = subprocess.run(["osslsigncode", "verify", "-TSA-CAfile", args.tsa_ca, "-in", a[name]],
                                      capture_output=True, text=True).stdout
                ok = "Timestamp Server Signature verification: ok" in text
                print(("countersigned" if ok else "NOT COUNTERSIGNED") + ": " + name)
                differ |= not ok
            if os.path.basename(name) == LIST_NAME and signed(a[name]):
                package = name.split(os.sep)[0]
                list_a, list_b = package_list(a, package), package_list(b, package)
                core_a = without_list(unsigned_copy(a[name], strip), list_a)
                core_b = without_list(unsigned_copy(b[name], strip), list_b)
                report(core_a is not None and core_b is not None and core_a == core_b,
                       "signature removed, its list of the package's files taken out", name)
                continue
            if signed(a[name]) and name.endswith(".msi"):
                # Its cabinet holds the signed programs (compared unpacked), MsiFileHash their
                # hashes, the File table their sizes and the package code is derived from them:
                # all else must be the same.
                report(msi_core(a[name]) == msi_core(b[name]),
                       "its tables but MsiFileHash and the programs' sizes, its summary but the package code", name)
                if args.bytes:
                    report(open(a[name], "rb").read() == open(b[name], "rb").read(), "", name)
            elif signed(a[name]):
                report(unsigned_copy(a[name], strip) == unsigned_copy(b[name], strip), "signature removed", name)
                report(digest(a[name]) is not None and digest(a[name]) == digest(b[name]), "Authenticode digest", name)
            if signed(a[name]):
                continue
            if whole and not args.bytes:
                # The zip, SHA256SUMS and the SBOM hold the signed files' hashes; README.txt
                # and the test CA say how the release was signed.
                print("not compared: " + name)
                continue
            report(open(a[name], "rb").read() == open(b[name], "rb").read(), "", name)
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
