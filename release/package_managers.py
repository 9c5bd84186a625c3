#!/usr/bin/env python3
"""Writes what package managers need to deploy the settings tool's MSI, from the built MSI itself
(its Property table, read with msiinfo, and its SHA-256):
  winget/       a multi-file winget manifest, schema 1.28.0: the version, the installer, the
                default locale (en-US) and a zh-CN locale; only with --release-url, where the
                release's files are published (the installer's URL is that folder and the MSI's
                name)
  chocolatey/   a package folder for `choco pack`: the .nuspec, tools/ with the MSI and the install
                and uninstall scripts, legal/ with VERIFICATION.txt and LICENSE.txt
Deterministic: the same MSI, version and SOURCE_DATE_EPOCH give the same bytes.
  package_managers.py --msi MSI --version X.Y.Z --epoch SECONDS --sbom SBOM --out DIR [--release-url URL]
It prints the MSI's product code and upgrade code (README.txt gives them for Intune)."""

import argparse
import hashlib
import json
import os
import re
import subprocess
import sys
import time

# The newest manifest schema with a frozen JSON schema (winget-cli schemas/JSON/manifests/v1.28.0)
# and its documentation (winget-pkgs doc/manifest/schema/1.28.0).
MANIFEST_VERSION = "1.28.0"
PACKAGE_IDENTIFIER = "Orvanta.SettingTool"
CHOCOLATEY_ID = "orvanta-settingtool"
NAME_EN = "Orvanta printer setting tool"
LICENSE = "Proprietary"
DESCRIPTION_EN = ("Sets the parameters of Orvanta thermal receipt and label printers (Bluetooth name, speed, "
                  "density, paper, code page, stored bitmaps and more) over USB or a serial port, from a window "
                  "(QDRSettingTool) or from a command line (qdrset).")
SHORT_EN = "Sets the parameters of Orvanta thermal receipt and label printers over USB or a serial port."
SHORT_ZH = "通过 USB 或串口设置 Orvanta 热敏小票和标签打印机的参数。"
DESCRIPTION_ZH = "通过 USB 或串口设置 Orvanta 热敏小票和标签打印机的参数（蓝牙名称、速度、浓度、纸张、代码页、位图等），可用窗口 (QDRSettingTool) 或命令行 (qdrset)。"
TAGS = ["printer", "thermal-printer", "receipt-printer", "label-printer", "printer-settings"]
# Windows Installer's codes that mean success: done, a restart needed to finish, a restart begun.
SUCCESS_CODES = [0, 3010, 1641]


def msi_properties(msi):
    out = subprocess.run(["msiinfo", "export", msi, "Property"], check=True, capture_output=True).stdout
    properties = {}
    for line in out.decode("utf-8").splitlines()[3:]:
        name, _, value = line.rstrip("\r").partition("\t")
        properties[name] = value
    return properties


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def quoted(value):
    """A YAML scalar: plain when that reads back as the same string, else single-quoted."""
    text = str(value)
    plain = re.fullmatch(r"[A-Za-z0-9\u4e00-\u9fff][^:#{}\[\],&*!|>'\"%@`]*", text) and text == text.strip()
    if plain and not re.fullmatch(r"(?i)(true|false|yes|no|on|off|null|~|[-+0-9.eE_:]+)", text):
        return text
    return "'" + text.replace("'", "''") + "'"


def yaml_document(kind, fields):
    """One manifest: its schema comment, then `fields` (scalars, lists of scalars, lists of
    mappings of scalars) in order."""
    lines = ["# yaml-language-server: $schema=https://aka.ms/winget-manifest.%s.%s.schema.json" %
             (kind.lower(), MANIFEST_VERSION), ""]

    def emit(key, value, indent):
        pad = " " * indent
        if isinstance(value, list):
            lines.append("%s%s:" % (pad, key))
            for item in value:
                if isinstance(item, dict):
                    first = True
                    for k, v in item.items():
                        if isinstance(v, list):
                            raise ValueError("nested list")
                        lines.append("%s%s %s: %s" % (pad, "-" if first else " ", k, quoted(v)))
                        first = False
                else:
                    lines.append("%s- %s" % (pad, item if isinstance(item, int) else quoted(item)))
        else:
            lines.append("%s%s: %s" % (pad, key, value if isinstance(value, int) else quoted(value)))

    for key, value in fields:
        emit(key, value, 0)
    lines += ["ManifestType: " + kind, "ManifestVersion: " + MANIFEST_VERSION, ""]
    return "\n".join(lines)


def write(path, text, newline="\n", encoding="utf-8"):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding=encoding, newline=newline) as f:
        f.write(text)


def winget(out, msi, msi_name, version, release_date, properties, release_url):
    folder = os.path.join(out, "winget")
    product_code, upgrade_code = properties["ProductCode"], properties["UpgradeCode"]
    common = [("PackageIdentifier", PACKAGE_IDENTIFIER), ("PackageVersion", version)]
    write(os.path.join(folder, PACKAGE_IDENTIFIER + ".yaml"),
          yaml_document("version", common + [("DefaultLocale", "en-US")]))
    write(os.path.join(folder, PACKAGE_IDENTIFIER + ".installer.yaml"), yaml_document("installer", common + [
        ("Platform", ["Windows.Desktop"]),
        # A Windows Installer package (wixl's, not WiX's: see the release's tests).
        ("InstallerType", "msi"),
        ("Scope", "machine"),
        ("InstallModes", ["interactive", "silent", "silentWithProgress"]),
        # The MSI removes an older version itself (its major upgrade).
        ("UpgradeBehavior", "install"),
        # Per machine, into Program Files and HKLM.
        ("ElevationRequirement", "elevationRequired"),
        ("InstallerSuccessCodes", [3010]),
        ("ProductCode", product_code),
        ("ReleaseDate", release_date),
        ("AppsAndFeaturesEntries", [{
            "DisplayName": properties["ProductName"],
            "DisplayVersion": properties["ProductVersion"],
            "Publisher": properties["Manufacturer"],
            "ProductCode": product_code,
            "UpgradeCode": upgrade_code,
        }]),
        ("Installers", [{
            "Architecture": "x86",
            "InstallerUrl": release_url.rstrip("/") + "/" + msi_name,
            "InstallerSha256": sha256(msi).upper(),
        }]),
    ]))
    write(os.path.join(folder, PACKAGE_IDENTIFIER + ".locale.en-US.yaml"), yaml_document("defaultLocale", common + [
        ("PackageLocale", "en-US"),
        ("Publisher", properties["Manufacturer"]),
        ("PackageName", NAME_EN),
        ("License", LICENSE),
        ("Copyright", "Copyright (c) " + properties["Manufacturer"]),
        ("ShortDescription", SHORT_EN),
        ("Description", DESCRIPTION_EN),
        ("Tags", TAGS),
    ]))
    write(os.path.join(folder, PACKAGE_IDENTIFIER + ".locale.zh-CN.yaml"), yaml_document("locale", common + [
        ("PackageLocale", "zh-CN"),
        ("Publisher", properties["Manufacturer"]),
        ("PackageName", properties["ProductName"]),
        ("License", "专有软件"),
        ("ShortDescription", SHORT_ZH),
        ("Description", DESCRIPTION_ZH),
        ("Tags", TAGS),
    ]))


def ps_string(text):
    return "'" + text.replace("'", "''") + "'"


def chocolatey(out, msi, msi_name, version, properties, sbom, release_url):
    folder = os.path.join(out, "chocolatey")
    product_code = properties["ProductCode"]
    digest = sha256(msi)
    with open(msi, "rb") as source:
        data = source.read()
    os.makedirs(os.path.join(folder, "tools"), exist_ok=True)
    with open(os.path.join(folder, "tools", msi_name), "wb") as target:
        target.write(data)

    url = ("    <projectUrl>%s</projectUrl>\n" % xml(release_url)) if release_url else ""
    write(os.path.join(folder, CHOCOLATEY_ID + ".nuspec"), """<?xml version="1.0" encoding="utf-8"?>
<package xmlns="http://schemas.microsoft.com/packaging/2015/06/nuspec.xsd">
  <metadata>
    <id>%(id)s</id>
    <version>%(version)s</version>
    <title>%(title)s</title>
    <authors>%(publisher)s</authors>
%(url)s    <copyright>Copyright (c) %(publisher)s</copyright>
    <requireLicenseAcceptance>false</requireLicenseAcceptance>
    <tags>%(tags)s</tags>
    <summary>%(summary)s</summary>
    <description>%(description)s</description>
  </metadata>
  <files>
    <file src="tools\\**" target="tools" />
    <file src="legal\\**" target="legal" />
  </files>
</package>
""" % {"id": CHOCOLATEY_ID, "version": version, "title": xml(properties["ProductName"] + " (" + NAME_EN + ")"),
       "publisher": xml(properties["Manufacturer"]), "url": url, "tags": " ".join(TAGS), "summary": xml(SHORT_EN),
       "description": xml(DESCRIPTION_EN)})

    # The scripts are ASCII: Windows PowerShell reads a script without a byte-order mark in the
    # ANSI code page. Windows Installer writes its log into Chocolatey's own log folder.
    log = ("Join-Path $env:ChocolateyInstall ('logs\\' + $env:ChocolateyPackageName + '.' + "
           "$env:ChocolateyPackageVersion + '.%s.log')")
    codes = ", ".join(str(code) for code in SUCCESS_CODES)
    write(os.path.join(folder, "tools", "chocolateyInstall.ps1"), """$ErrorActionPreference = 'Stop'
$toolsDir = Split-Path -Parent $MyInvocation.MyCommand.Definition
$logFile = %(log)s

$packageArgs = @{
  packageName    = $env:ChocolateyPackageName
  fileType       = 'msi'
  file           = Join-Path $toolsDir %(msi)s
  silentArgs     = "/qn /norestart /l*v `"$logFile`""
  validExitCodes = @(%(codes)s)
}
Install-ChocolateyInstallPackage @packageArgs
""" % {"log": log % "install", "msi": ps_string(msi_name), "codes": codes}, newline="\r\n", encoding="ascii")
    # Removed by its product code; 1605 says it is not installed (any more), which is the aim.
    write(os.path.join(folder, "tools", "chocolateyUninstall.ps1"), """$ErrorActionPreference = 'Stop'
$logFile = %(log)s

$packageArgs = @{
  packageName    = $env:ChocolateyPackageName
  fileType       = 'msi'
  file           = ''
  silentArgs     = "%(code)s /qn /norestart /l*v `"$logFile`""
  validExitCodes = @(%(codes)s, 1605)
}
Uninstall-ChocolateyPackage @packageArgs
""" % {"log": log % "uninstall", "code": product_code, "codes": codes}, newline="\r\n", encoding="ascii")

    where = release_url.rstrip("/") + "/" if release_url else "the place the release is published"
    # Text files for people carry a byte-order mark, so that Notepad shows them right.
    write(os.path.join(folder, "legal", "VERIFICATION.txt"), """VERIFICATION

The package was made by %(publisher)s, the software's publisher, together with the release it is
part of. tools\\%(msi)s is the release's MSI, byte for byte.

To verify it:
1. Download the release's files from %(where)s: %(msi)s and SHA256SUMS.
2. Compare SHA256SUMS's line for %(msi)s with the SHA-256 of tools\\%(msi)s:
     PowerShell:  Get-FileHash tools\\%(msi)s -Algorithm SHA256
     Windows:     certutil -hashfile tools\\%(msi)s SHA256
     Linux:       sha256sum tools/%(msi)s
   All three must show
     %(digest)s
3. Check the MSI's signature: Get-AuthenticodeSignature tools\\%(msi)s
""" % {"publisher": properties["Manufacturer"], "msi": msi_name, "where": where, "digest": digest},
          newline="\r\n", encoding="utf-8-sig")
    write(os.path.join(folder, "legal", "LICENSE.txt"), license_text(version, properties, sbom), newline="\r\n",
          encoding="utf-8-sig")


def xml(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def license_text(version, properties, sbom_path):
    """The publisher's terms (release/LICENSE.txt.in), then every component compiled into the
    MSI's programs, as the SBOM names them, with its licence and its Debian package's copyright
    file (each file once)."""
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "LICENSE.txt.in"), encoding="utf-8") as f:
        text = f.read().replace("{version}", version).replace("{publisher}", properties["Manufacturer"])
    with open(sbom_path, encoding="utf-8") as f:
        sbom = json.load(f)
    packages = {p["SPDXID"]: p for p in sbom["packages"]}
    used = {}
    for relation in sbom["relationships"]:
        if relation["relationshipType"] == "STATIC_LINK" and relation["spdxElementId"].endswith(
                ("-QDRSettingTool.exe", "-qdrset.exe")):
            component = packages[relation["relatedSpdxElement"]]
            used[component["name"]] = component
    copied = set()
    for name in sorted(used):
        component = used[name]
        source = component.get("sourceInfo", "")
        text += "\n%s %s\nLicence: %s\nFrom the %s\n" % (name, component["versionInfo"],
                                                         component["licenseDeclared"], source)
        words = source.split()
        copyright = "/usr/share/doc/%s/copyright" % words[2] if len(words) > 2 else ""
        if copyright and copyright not in copied and os.path.exists(copyright):
            copied.add(copyright)
            with open(copyright, encoding="utf-8", errors="replace") as f:
                text += "\n" + f.read().rstrip() + "\n"
        elif copyright in copied:
            text += "(its copyright file is above)\n"
        text += "\n" + "-" * 72 + "\n"
    return text


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--msi", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--epoch", type=int, required=True)
    parser.add_argument("--sbom", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--release-url")
    args = parser.parse_args()

    properties = msi_properties(args.msi)
    if properties.get("ProductVersion") != args.version:
        sys.exit("package_managers: the MSI's version %s is not %s" % (properties.get("ProductVersion"), args.version))
    msi_name = os.path.basename(args.msi)
    release_date = time.strftime("%Y-%m-%d", time.gmtime(args.epoch))
    if args.release_url:
        winget(args.out, args.msi, msi_name, args.version, release_date, properties, args.release_url)
    chocolatey(args.out, args.msi, msi_name, args.version, properties, args.sbom, args.release_url)
    print(properties["ProductCode"], properties["UpgradeCode"])


if __name__ == "__main__":
    main()
