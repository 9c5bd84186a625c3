#!/usr/bin/env python3
"""Writes dist/README.txt from README.txt.in: {version}, {msi}, {zip}, {product_code} (the
MSI's, for the Intune detection rule) and {upgrade_code} are filled in, and
[driver]...[/driver] and [test-signed]...[/test-signed] are kept only when the release has a
driver package or is test-signed. Written as UTF-8 with a byte-order mark and CRLF line ends,
so that Notepad shows the Chinese on every Windows."""

import argparse
import os
import re


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--version", required=True)
    parser.add_argument("--msi", required=True)
    parser.add_argument("--product-code", required=True)
    parser.add_argument("--upgrade-code", required=True)
    parser.add_argument("--zip")
    parser.add_argument("--test-signed", action="store_true")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "README.txt.in"), encoding="utf-8") as f:
        text = f.read()
    for block, keep in (("driver", bool(args.zip)), ("test-signed", args.test_signed)):
        pattern = re.compile(r"\[%s\](.*?)\[/%s\]" % (block, block), re.S)
        text = pattern.sub(lambda m: m.group(1) if keep else "", text)
    text = text.replace("{version}", args.version).replace("{msi}", args.msi).replace("{zip}", args.zip or "")
    text = text.replace("{product_code}", args.product_code).replace("{upgrade_code}", args.upgrade_code)
    # A block that began on a line of its own leaves that line empty.
    text = re.sub(r"\n{3,}", "\n\n", text).lstrip("\n")
    with open(args.out, "w", encoding="utf-8-sig", newline="\r\n") as f:
        f.write(text)


if __name__ == "__main__":
    main()
