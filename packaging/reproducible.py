"""Release files whose bytes depend only on their inputs (scripts/release.sh).

  reproducible.py zip OUT.zip FOLDER FILE...   FILE... in OUT.zip, under FOLDER/
  reproducible.py product-code VERSION        the MSI product code of VERSION
  reproducible.py package-code FILE...        an MSI package code made from FILE...

Every time written is SOURCE_DATE_EPOCH (in UTC); entries are in the order given, with
fixed modes and no owner or extra fields.
"""

import hashlib
import os
import sys
import time
import uuid
import zipfile


def source_date():
    return int(os.environ["SOURCE_DATE_EPOCH"])


def make_zip(out, folder, files):
    # Zip stores local time without a zone: the commit's time in UTC, never before 1980.
    date_time = time.gmtime(max(source_date(), 315532800))[:6]
    with zipfile.ZipFile(out, "w") as z:
        entry = zipfile.ZipInfo(folder + "/", date_time)
        entry.external_attr = (0o40755 << 16) | 0x10
        entry.create_system = 3
        z.writestr(entry, b"")
        for path in files:
            entry = zipfile.ZipInfo(f"{folder}/{os.path.basename(path)}", date_time)
            entry.external_attr = 0o100644 << 16
            entry.create_system = 3
            entry.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as f:
                z.writestr(entry, f.read(), compresslevel=9)


# The installer's upgrade code (packaging/tarnwick.wxs): each version's product code is
# derived from it, so that one version keeps one code.
UPGRADE_CODE = uuid.UUID("a06705b8-5d9f-4b79-95c5-d5050308b2ce")


def product_code(version):
    return "{" + str(uuid.uuid5(UPGRADE_CODE, version)).upper() + "}"


def package_code(files):
    # The package code names one exact package: the same inputs give the same code.
    digest = hashlib.sha256()
    for path in files:
        with open(path, "rb") as f:
            digest.update(hashlib.sha256(f.read()).digest())
    return "{" + str(uuid.UUID(bytes=digest.digest()[:16], version=4)).upper() + "}"


def main(argv):
    if len(argv) >= 5 and argv[1] == "zip":
        make_zip(argv[2], argv[3], argv[4:])
    elif len(argv) == 3 and argv[1] == "product-code":
        print(product_code(argv[2]))
    elif len(argv) >= 3 and argv[1] == "package-code":
        print(package_code(argv[2:]))
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
