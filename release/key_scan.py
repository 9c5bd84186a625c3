#!/usr/bin/env python3
"""Names every file that holds private-key material: PEM ("-----BEGIN ... PRIVATE KEY-----"),
an OpenSSH private key (armoured, or its base64 body alone), an armoured OpenPGP private key, a
PuTTY key (.ppk), PKCS#12 (a PFX: version 3, then the authenticated safe), DER (PKCS#8,
encrypted PKCS#8, PKCS#1 RSA, SEC1 EC), and DER written as bare base64 (a PKCS#8 key pasted
without its armour). Text is looked for in UTF-8 or ASCII and in UTF-16 of either byte order
(Notepad's "Unicode"). Scans the bytes of each file as they are, so give it unpacked folders:
a compressed archive hides what is inside it.
  key_scan.py PATH...   prints "PATH: KIND" for each find; exit 0 none, 1 some, 2 unreadable
Certificates and Authenticode signatures hold public keys only and are not matched."""
import base64
import binascii
import os
import re
import sys

OID = lambda *parts: bytes(parts)
# Key algorithms of a PrivateKeyInfo: rsaEncryption, RSASSA-PSS, id-ecPublicKey, id-dsa,
# X25519, X448, Ed25519, Ed448.
KEY_ALGORITHMS = [
    OID(0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x01),
    OID(0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x0A),
    OID(0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x02, 0x01),
    OID(0x2A, 0x86, 0x48, 0xCE, 0x38, 0x04, 0x01),
    OID(0x2B, 0x65, 0x6E), OID(0x2B, 0x65, 0x6F), OID(0x2B, 0x65, 0x70), OID(0x2B, 0x65, 0x71),
]
LENGTH = rb"(?:[\x00-\x7f]|\x81.|\x82..|\x83...)"
# Text forms, looked for in the bytes as they are and in their UTF-16 readings.
TEXT_PATTERNS = [
    ("OpenSSH private key", re.compile(rb"-----BEGIN OPENSSH PRIVATE KEY-----")),
    ("PEM private key", re.compile(rb"-----BEGIN (?!OPENSSH )[A-Z0-9 ]*PRIVATE KEY-----")),
    ("OpenPGP private key", re.compile(rb"-----BEGIN PGP PRIVATE KEY BLOCK-----")),
    ("PuTTY private key", re.compile(rb"PuTTY-User-Key-File-[0-9]+: ")),
    # The body of an OpenSSH key without its armour: base64 of "openssh-key-v1\0".
    ("OpenSSH private key (base64)", re.compile(rb"b3BlbnNzaC1rZXktdjEA")),
]
PATTERNS = [
    # PFX: SEQUENCE { INTEGER 3, ContentInfo { id-data or id-signedData ...
    ("PKCS#12", re.compile(rb"\x02\x01\x03\x30" + LENGTH + rb"\x06\x09\x2a\x86\x48\x86\xf7\x0d\x01\x07[\x01\x02]",
                           re.S)),
    # PrivateKeyInfo: SEQUENCE { INTEGER 0 or 1, AlgorithmIdentifier { OID of a key algorithm
    ("DER PKCS#8 private key", re.compile(
        rb"\x30" + LENGTH + rb"\x02\x01[\x00\x01]\x30[\x05-\x40]\x06(?:" +
        b"|".join(re.escape(bytes([len(oid)]) + oid) for oid in KEY_ALGORITHMS) + rb")", re.S)),
    # EncryptedPrivateKeyInfo: SEQUENCE { AlgorithmIdentifier { PBES2 or a PKCS#12 PBE scheme
    ("DER encrypted PKCS#8 private key", re.compile(
        rb"\x30" + LENGTH + rb"\x30" + LENGTH +
        rb"\x06(?:\x09\x2a\x86\x48\x86\xf7\x0d\x01\x05\x0d|\x0a\x2a\x86\x48\x86\xf7\x0d\x01\x0c\x01[\x01-\x06])", re.S)),
    # RSAPrivateKey: SEQUENCE { INTEGER 0, INTEGER modulus (positive, top bit set) ...
    ("DER PKCS#1 RSA private key", re.compile(rb"\x30(?:\x82..|\x83...)\x02\x01\x00\x02(?:\x81.|\x82..)\x00[\x80-\xff]",
                                              re.S)),
]
# ECPrivateKey: SEQUENCE { INTEGER 1, OCTET STRING key, [0] parameters or [1] public key }
SEC1 = re.compile(rb"\x30(?:[\x00-\x7f]|\x81.)\x02\x01\x01\x04([\x18-\x42])", re.S)


# Runs of base64 (lines of it too) long enough to hold the smallest key (a DER Ed25519 PKCS#8
# key is 48 bytes, 64 characters).
BASE64_RUN = re.compile(rb"(?:[A-Za-z0-9+/]{4}(?:\r?\n)?){16,}(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?")


def der_kinds(data):
    found = [name for name, pattern in PATTERNS if pattern.search(data)]
    for match in SEC1.finditer(data):
        after = match.end() + match.group(1)[0]
        if after < len(data) and data[after] in (0xA0, 0xA1):
            found.append("DER SEC1 EC private key")
            break
    return found


def utf16_readings(data):
    """The text of the bytes read as UTF-16 in both byte orders, from either alignment; a
    character that is not ASCII becomes a byte that no pattern holds."""
    for order in ("utf-16-le", "utf-16-be"):
        for start in (0, 1):
            text = data[start:len(data) - (len(data) - start) % 2].decode(order, errors="replace")
            yield text.encode("ascii", errors="replace")


def base64_kinds(data):
    """DER keys written as bare base64: every long run of base64, decoded from each of its four
    alignments (a run may begin within other base64-like text)."""
    found = []
    for run in BASE64_RUN.finditer(data):
        text = re.sub(rb"\s", b"", run.group(0))
        for start in range(4):
            body = text[start:]
            body = body[:len(body) - len(body) % 4]
            try:
                decoded = base64.b64decode(body, validate=True)
            except (binascii.Error, ValueError):
                continue
            for kind in der_kinds(decoded):
                if "base64 " + kind not in found:
                    found.append("base64 " + kind)
    return found


def kinds(data):
    found = [name for name, pattern in TEXT_PATTERNS if pattern.search(data)]
    for reading in utf16_readings(data):
        for name, pattern in TEXT_PATTERNS:
            if pattern.search(reading) and name + " (UTF-16)" not in found and name not in found:
                found.append(name + " (UTF-16)")
    armoured = bool(found)
    # An armoured key's body is base64 too: it is named once, by its armour.
    if "OpenSSH private key" in found:
        found.remove("OpenSSH private key (base64)")
    found += der_kinds(data)
    if not armoured:
        found += [kind for kind in base64_kinds(data) if kind not in found]
    return found


def files(paths):
    for path in paths:
        if os.path.isdir(path):
            for folder, _, names in os.walk(path):
                for name in sorted(names):
                    yield os.path.join(folder, name)
        else:
            yield path


def main(paths):
    if not paths:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    status = 0
    for path in files(paths):
        try:
            with open(path, "rb") as f:
                data = f.read()
        except OSError as error:
            print("%s: cannot read: %s" % (path, error), file=sys.stderr)
            return 2
        for kind in kinds(data):
            print("%s: %s" % (path, kind))
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
