#!/usr/bin/env python3
"""Names every file that holds private-key material: PEM ("-----BEGIN ... PRIVATE KEY-----"),
PKCS#12 (a PFX: version 3, then the authenticated safe), or DER (PKCS#8, encrypted PKCS#8,
PKCS#1 RSA, SEC1 EC). Scans the bytes of each file as they are, so give it unpacked folders:
a compressed archive hides what is inside it.
  key_scan.py PATH...   prints "PATH: KIND" for each find; exit 0 none, 1 some, 2 unreadable
Certificates and Authenticode signatures hold public keys only and are not matched."""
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
PATTERNS = [
    ("PEM private key", re.compile(rb"-----BEGIN [A-Z0-9 ]*PRIVATE KEY-----")),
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


def kinds(data):
    found = [name for name, pattern in PATTERNS if pattern.search(data)]
    for match in SEC1.finditer(data):
        after = match.end() + match.group(1)[0]
        if after < len(data) and data[after] in (0xA0, 0xA1):
            found.append("DER SEC1 EC private key")
            break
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
