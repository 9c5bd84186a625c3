#!/usr/bin/env python3
"""What the release gives package managers, checked against the MSI it describes:
  - winget/: a multi-file manifest (version, installer, the en-US default locale, zh-CN), every
    field each manifest type requires in schema 1.28.0 with the types, patterns, limits and values
    the schema gives (written from winget-pkgs doc/manifest/schema/1.28.0 and winget-cli's
    manifest.*.1.28.0.json), no field the schema lacks and none twice; its hash, product code,
    upgrade code, names and version are those msiinfo and sha256sum read from the MSI;
  - chocolatey/: a package folder for `choco pack` (the .nuspec's required elements, the
    community repository's requirements for a package with its software inside, the install
    and uninstall scripts), its MSI the release's;
  - README.txt's Intune section, with the MSI's product code;
  - a release made without RELEASE_URL has no winget manifest, and the last line of make dist
    says why.
The PowerShell scripts are parsed by pwsh when the machine has it; otherwise the test says
that the parse was skipped. Environment: DIST, DIST_UP, DIST_UP_LOG (see lib.sh)."""
import datetime
import os
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

import yaml

failures = []


def check(ok, what):
    print(("ok: " if ok else "FAIL: ") + what)
    if not ok:
        failures.append(what)


DIST = os.environ["DIST"]
sums = dict(reversed(line.rstrip("\n").split("  ", 1)) for line in open(os.path.join(DIST, "SHA256SUMS"), encoding="utf-8"))
msi_name = next(name for name in sums if "/" not in name and name.endswith(".msi"))
msi = os.path.join(DIST, msi_name)


def run(*command, env=None):
    return subprocess.run(command, check=True, capture_output=True, env=env).stdout.decode("utf-8")


# --- What the MSI says --------------------------------------------------------------------------
properties = dict(line.split("\t", 1) for line in run("msiinfo", "export", msi, "Property").splitlines()[3:])
properties = {name: value.rstrip("\r") for name, value in properties.items()}
msi_sha256 = run("sha256sum", msi).split()[0]
utc = dict(os.environ, TZ="UTC")
summary = run("msiinfo", "suminfo", msi, env=utc)
tables = run("msiinfo", "tables", msi).split()
check(sums[msi_name] == msi_sha256, "SHA256SUMS gives the MSI's SHA-256")
created = re.search(r"^Created: (.+)$", summary, re.M).group(1)
release_date = datetime.datetime.strptime(" ".join(created.split()), "%a %b %d %H:%M:%S %Y").strftime("%Y-%m-%d")
application = re.search(r"^Application: (.*)$", summary, re.M).group(1)


# --- winget ---------------------------------------------------------------------------------------
class UniqueKeyLoader(yaml.SafeLoader):
    """YAML that refuses a key given twice (each field of a manifest "cannot be duplicated")."""


def construct_mapping(loader, node, deep=False):
    keys = [loader.construct_object(key, deep=deep) for key, _ in node.value]
    duplicated = sorted({key for key in keys if keys.count(key) > 1})
    if duplicated:
        raise yaml.constructor.ConstructorError(None, None, "fields given twice: %s" % duplicated, node.start_mark)
    return yaml.SafeLoader.construct_mapping(loader, node, deep)


UniqueKeyLoader.add_constructor(yaml.resolver.BaseResolver.DEFAULT_MAPPING_TAG, construct_mapping)

MANIFEST_VERSION = "1.28.0"
IDENTIFIER = r"^[^.\s\\/:*?\"<>|\x01-\x1f]{1,32}(\.[^.\s\\/:*?\"<>|\x01-\x1f]{1,32}){1,7}$"
VERSION = r"^[^\\/:*?\"<>|\x01-\x1f]+$"
LOCALE = r"^([a-zA-Z]{2,3}|[iI]-[a-zA-Z]+|[xX]-[a-zA-Z]{1,8})(-[a-zA-Z]{1,8})*$"
URL = r"^([Hh][Tt][Tt][Pp][Ss]?)://.+$"
SHA256 = r"^[A-Fa-f0-9]{64}$"
UINT16 = r"(0|[1-9][0-9]{0,3}|[1-5][0-9]{4}|6[0-4][0-9]{3}|65[0-4][0-9]{2}|655[0-2][0-9]|6553[0-5])"
MANIFEST_VERSION_PATTERN = "^%s(\\.%s){2}$" % (UINT16, UINT16)


def text(pattern=None, low=None, high=None):
    def valid(value):
        return (isinstance(value, str) and (pattern is None or re.match(pattern, value) is not None) and
                (low is None or len(value) >= low) and (high is None or len(value) <= high))
    return valid


def one_of(*values):
    return lambda value: value in values


def list_of(item, high, unique=True):
    return lambda value: (isinstance(value, list) and len(value) <= high and all(item(v) for v in value) and
                          (not unique or len(set(map(str, value))) == len(value)))


def mapping(fields, required=()):
    def valid(value):
        return (isinstance(value, dict) and all(key in value for key in required) and
                all(key in fields and fields[key](v) for key, v in value.items()))
    return valid


def return_code(value):
    return isinstance(value, int) and not isinstance(value, bool) and value != 0 and -2147483648 <= value <= 4294967295


def date(value):
    return isinstance(value, (str, datetime.date)) and re.fullmatch(r"\d{4}-\d{2}-\d{2}", str(value)) is not None


PRODUCT_CODE = text(low=1, high=255)
COMMON = {
    "PackageIdentifier": text(IDENTIFIER, high=128),
    "PackageVersion": text(VERSION, high=128),
    "ManifestVersion": text(MANIFEST_VERSION_PATTERN),
}
INSTALLER_FIELDS = {
    "InstallerLocale": text(LOCALE, high=20),
    "Platform": list_of(one_of("Windows.Desktop", "Windows.Universal"), 2),
    "MinimumOSVersion": text(r"^[0-9]+(\.[0-9]+){0,3}$"),
    "InstallerType": one_of("msix", "msi", "appx", "exe", "zip", "inno", "nullsoft", "wix", "burn", "pwa",
                            "portable", "font"),
    "Scope": one_of("user", "machine"),
    "InstallModes": list_of(one_of("interactive", "silent", "silentWithProgress"), 3),
    "InstallerSuccessCodes": list_of(return_code, 16),
    "UpgradeBehavior": one_of("install", "uninstallPrevious", "deny"),
    "ProductCode": PRODUCT_CODE,
    "ReleaseDate": date,
    "ElevationRequirement": one_of("elevationRequired", "elevationProhibited", "elevatesSelf"),
    "AppsAndFeaturesEntries": list_of(mapping({
        "DisplayName": text(low=1, high=256), "Publisher": text(low=1, high=256),
        "DisplayVersion": text(low=1, high=128), "ProductCode": PRODUCT_CODE, "UpgradeCode": PRODUCT_CODE,
        "InstallerType": one_of("msix", "msi", "appx", "exe", "zip", "inno", "nullsoft", "wix", "burn", "pwa",
                                "portable", "font")}), 128),
}
INSTALLER = dict(INSTALLER_FIELDS, Architecture=one_of("x86", "x64", "arm", "arm64", "neutral"),
                 InstallerUrl=text(URL, high=2048), InstallerSha256=text(SHA256))
TAG = text(low=1, high=40)
LOCALE_FIELDS = {
    "PackageLocale": text(LOCALE, high=20), "Publisher": text(low=2, high=256), "PackageName": text(low=2, high=256),
    "License": text(low=3, high=512), "Copyright": text(low=3, high=512), "ShortDescription": text(low=3, high=256),
    "Description": text(low=3, high=10000), "Tags": list_of(TAG, 16), "Moniker": TAG,
    "PublisherUrl": text(URL, high=2048), "PackageUrl": text(URL, high=2048), "LicenseUrl": text(URL, high=2048),
}
# What each manifest type requires (and what else it may hold, with what it must be).
KINDS = {
    "version": (["PackageIdentifier", "PackageVersion", "DefaultLocale", "ManifestType", "ManifestVersion"],
                dict(COMMON, DefaultLocale=text(LOCALE, high=20))),
    "installer": (["PackageIdentifier", "PackageVersion", "Installers", "ManifestType", "ManifestVersion"],
                  dict(COMMON, **INSTALLER_FIELDS,
                       Installers=lambda v: isinstance(v, list) and 1 <= len(v) <= 1024 and all(
                           mapping(INSTALLER, ["Architecture", "InstallerUrl", "InstallerSha256"])(i) for i in v))),
    "defaultLocale": (["PackageIdentifier", "PackageVersion", "PackageLocale", "Publisher", "PackageName", "License",
                       "ShortDescription", "ManifestType", "ManifestVersion"], dict(COMMON, **LOCALE_FIELDS)),
    "locale": (["PackageIdentifier", "PackageVersion", "PackageLocale", "ManifestType", "ManifestVersion"],
               dict(COMMON, **LOCALE_FIELDS)),
}


def manifest(path, kind):
    check(os.path.isfile(path), "winget: %s" % os.path.basename(path))
    if not os.path.isfile(path):
        return {}
    raw = open(path, "rb").read()
    check(not raw.startswith(b"\xef\xbb\xbf") and raw.decode("utf-8") is not None, "%s: UTF-8" % os.path.basename(path))
    check(("$schema=https://aka.ms/winget-manifest.%s.%s.schema.json" % (kind.lower(), MANIFEST_VERSION)).encode()
          in raw.splitlines()[0], "%s: names its schema" % os.path.basename(path))
    try:
        document = yaml.load(raw, Loader=UniqueKeyLoader)
    except yaml.YAMLError as error:
        check(False, "%s is YAML without a field twice: %s" % (os.path.basename(path), error))
        return {}
    required, fields = KINDS[kind]
    name = os.path.basename(path)
    for key in required:
        check(key in document, "%s: the required field %s" % (name, key))
    for key, value in document.items():
        if key == "ManifestType":
            check(value == kind, "%s: ManifestType %s" % (name, kind))
        elif key not in fields:
            check(False, "%s: %s is no field of a %s manifest" % (name, key, kind))
        else:
            check(fields[key](value), "%s: %s %r as the schema gives it" % (name, key, value))
    check(document.get("ManifestVersion") == MANIFEST_VERSION, "%s: ManifestVersion %s" % (name, MANIFEST_VERSION))
    return document


identifier = "Orvanta.SettingTool"
folder = os.path.join(DIST, "winget")
version = manifest(os.path.join(folder, identifier + ".yaml"), "version")
installer = manifest(os.path.join(folder, identifier + ".installer.yaml"), "installer")
default = manifest(os.path.join(folder, identifier + ".locale.en-US.yaml"), "defaultLocale")
chinese = manifest(os.path.join(folder, identifier + ".locale.zh-CN.yaml"), "locale")
check(sorted(os.listdir(folder)) == sorted([identifier + ".yaml", identifier + ".installer.yaml",
                                            identifier + ".locale.en-US.yaml", identifier + ".locale.zh-CN.yaml"]),
      "winget: the four manifests and nothing else")
for document in (version, installer, default, chinese):
    check(document.get("PackageIdentifier") == identifier and document.get("PackageVersion") ==
          properties["ProductVersion"], "winget: %s %s in every manifest" % (identifier, properties["ProductVersion"]))
check(version.get("DefaultLocale") == "en-US" == default.get("PackageLocale"), "winget: the default locale en-US")
check(chinese.get("PackageLocale") == "zh-CN", "winget: the zh-CN locale")
entry = (installer.get("AppsAndFeaturesEntries") or [{}])[0]
one = (installer.get("Installers") or [{}])[0]
expected = {
    "InstallerSha256 (sha256sum of the MSI)": (one.get("InstallerSha256", "").lower(), msi_sha256),
    "the installer's URL names the MSI": (one.get("InstallerUrl", "").rsplit("/", 1)[-1], msi_name),
    "Architecture of the 32-bit package": (one.get("Architecture"), "x86"),
    "ProductCode (msiinfo)": (installer.get("ProductCode"), properties["ProductCode"]),
    "AppsAndFeaturesEntries ProductCode": (entry.get("ProductCode"), properties["ProductCode"]),
    "AppsAndFeaturesEntries UpgradeCode": (entry.get("UpgradeCode"), properties["UpgradeCode"]),
    "AppsAndFeaturesEntries DisplayName (ProductName)": (entry.get("DisplayName"), properties["ProductName"]),
    "AppsAndFeaturesEntries DisplayVersion (ProductVersion)": (entry.get("DisplayVersion"),
                                                               properties["ProductVersion"]),
    "AppsAndFeaturesEntries Publisher (Manufacturer)": (entry.get("Publisher"), properties["Manufacturer"]),
    "Scope of a per-machine package (ALLUSERS 1)": (installer.get("Scope"), "machine" if properties.get("ALLUSERS") ==
                                                    "1" else "user"),
    "InstallerSuccessCodes": (installer.get("InstallerSuccessCodes"), [3010]),
    "UpgradeBehavior (the MSI's major upgrade)": (installer.get("UpgradeBehavior"), "install"),
    "ElevationRequirement": (installer.get("ElevationRequirement"), "elevationRequired"),
    "ReleaseDate (the MSI's SOURCE_DATE_EPOCH)": (str(installer.get("ReleaseDate")), release_date),
    "publisher in both locales": ((default.get("Publisher"), chinese.get("Publisher")),
                                  (properties["Manufacturer"],) * 2),
}
for what, (actual, wanted) in expected.items():
    check(actual == wanted, "winget: %s: %r" % (what, actual))
# wixl's MSI, not WiX's: winget's own tools take an MSI for "wix" only by WiX's marks (its
# creating application, a table or a property named after it).
wix_marks = [t for t in tables if "wix" in t.lower()] + [p for p in properties if "wix" in p.lower()]
check(installer.get("InstallerType") == "msi" and not re.search(r"(?i)wix|xml", application) and not wix_marks,
      "winget: InstallerType msi, the MSI made by %r without a mark of WiX" % application)

# --- Chocolatey ----------------------------------------------------------------------------------
choco = os.path.join(DIST, "chocolatey")
nuspec_path = os.path.join(choco, "orvanta-settingtool.nuspec")
nuspec = ElementTree.parse(nuspec_path).getroot()
namespace = nuspec.tag[1:nuspec.tag.index("}")] if nuspec.tag.startswith("{") else ""
check(namespace.startswith("http://schemas.microsoft.com/packaging/") and namespace.endswith("/nuspec.xsd"),
      "nuspec: the nuspec namespace")
meta = {child.tag.split("}")[-1]: (child.text or "").strip() for child in nuspec.find("{%s}metadata" % namespace)}
for element in ("id", "version", "description", "authors"):
    check(meta.get(element), "nuspec: the required element %s" % element)
check(re.fullmatch(r"[a-z0-9][a-z0-9.-]*", meta.get("id", "")) is not None, "nuspec: a lowercase id")
check(meta.get("version") == properties["ProductVersion"], "nuspec: the MSI's version")
check(len(meta.get("description", "")) >= 30, "nuspec: a description of 30 characters or more")
check(len(meta.get("copyright", "xxxx")) >= 4, "nuspec: a copyright of 4 characters or more")
check(meta.get("requireLicenseAcceptance") == "false" or meta.get("licenseUrl"),
      "nuspec: a licence to accept has its URL")
check(bool(meta.get("projectUrl")) == os.path.isdir(folder), "nuspec: projectUrl with RELEASE_URL")
for item in nuspec.find("{%s}files" % namespace):
    source = item.get("src").replace("\\", "/").split("/")[0]
    check(os.path.isdir(os.path.join(choco, source)), "nuspec: the files of %s are there" % item.get("src"))
embedded = os.path.join(choco, "tools", msi_name)
check(os.path.isfile(embedded) and run("sha256sum", embedded).split()[0] == msi_sha256,
      "chocolatey: tools\\%s is the release's MSI" % msi_name)
for name in ("LICENSE.txt", "VERIFICATION.txt"):
    check(os.path.getsize(os.path.join(choco, "legal", name)) > 200, "chocolatey: legal\\%s" % name)
verification = open(os.path.join(choco, "legal", "VERIFICATION.txt"), encoding="utf-8-sig").read()
check(msi_sha256 in verification and "SHA256SUMS" in verification and "Get-FileHash" in verification,
      "chocolatey: VERIFICATION.txt gives the MSI's SHA-256 and how to compare it with SHA256SUMS")
scripts = {}
for name in ("chocolateyInstall.ps1", "chocolateyUninstall.ps1"):
    raw = open(os.path.join(choco, "tools", name), "rb").read()
    check(all(byte < 0x80 for byte in raw), "chocolatey: %s is ASCII (Windows PowerShell reads it so)" % name)
    scripts[name] = raw.decode("ascii", errors="replace")
    check(not re.search(r"(?im)^\s*(choco|cinst|cup)\s|Import-Module", scripts[name]),
          "chocolatey: %s runs no choco command and imports no module" % name)
install, uninstall = scripts["chocolateyInstall.ps1"], scripts["chocolateyUninstall.ps1"]
check("Install-ChocolateyInstallPackage" in install and "'%s'" % msi_name in install and
      "fileType       = 'msi'" in install, "chocolatey: the install script installs the embedded MSI")
check('"/qn /norestart /l*v `"$logFile`""' in install and "Join-Path $env:ChocolateyInstall ('logs\\'" in install,
      "chocolatey: /qn /norestart, its log in Chocolatey's log folder")
check("validExitCodes = @(0, 3010, 1641)" in install, "chocolatey: valid exit codes 0, 3010 and 1641")
check("Uninstall-ChocolateyPackage" in uninstall and '"%s /qn /norestart' % properties["ProductCode"] in uninstall,
      "chocolatey: the uninstall script removes the MSI's product code %s" % properties["ProductCode"])
pwsh = shutil.which("pwsh")
if pwsh:
    for name in scripts:
        parsed = subprocess.run([pwsh, "-NoProfile", "-NonInteractive", "-Command",
                                 "$e = $null; [void][System.Management.Automation.Language.Parser]::ParseFile("
                                 "$args[0], [ref]$null, [ref]$e); if ($e) { $e | Out-String; exit 1 }",
                                 os.path.join(choco, "tools", name)], capture_output=True, text=True)
        check(parsed.returncode == 0, "chocolatey: pwsh parses %s %s" % (name, parsed.stdout.strip()))
else:
    print("skipped: the PowerShell parse of the Chocolatey scripts (pwsh is not on this machine)")

# --- README.txt: Intune ---------------------------------------------------------------------------
readme = open(os.path.join(DIST, "README.txt"), encoding="utf-8-sig").read()
readme = readme.replace("\r\n", "\n")
intune = readme[readme.find("\nIntune\n"):]
for part in ["\nIntune\n", 'msiexec /i "%s" /qn /norestart' % msi_name,
             "msiexec /x %s /qn /norestart" % properties["ProductCode"],
             "product code %s" % properties["ProductCode"], properties["UpgradeCode"]]:
    check(part in intune, "README.txt, Intune: %r" % part.strip())
for code in ("0", "1707", "3010", "1641", "1618", "1603"):
    check(re.search(r"(?m)^ +%s +\S" % code, intune) is not None, "README.txt, Intune: the return code %s" % code)
check("3010" in readme.split("HBTInstaller.exe /quiet /check")[-1], "README.txt: the driver's exit code 3010")

# --- Without RELEASE_URL -------------------------------------------------------------------------
up = os.environ.get("DIST_UP")
if up:
    check(not os.path.exists(os.path.join(up, "winget")) and os.path.isdir(os.path.join(up, "chocolatey")),
          "a release without RELEASE_URL: no winget manifest, the Chocolatey package")
    last = open(os.environ["DIST_UP_LOG"], encoding="utf-8").read().rstrip("\n").splitlines()[-1]
    check("no winget manifest: RELEASE_URL is not set" in last, "make dist's last line says why: %r" % last)
sys.exit(1 if failures else 0)
