#!/usr/bin/env python3
"""Makes the release files from a built plug-in: the DLL, the archive (the DLL and ReadMe.txt) and
the installer, and SHA256SUMS over them, all in one folder. The same DLL and sources give the same
archive bytes: its entries are stamped with the last commit's date and written in a fixed order."""

import argparse
import hashlib
import os
import shutil
import subprocess
import sys
import time
import zipfile

# Used when neither SOURCE_DATE_EPOCH nor the checkout's history gives a date.
FALLBACK_EPOCH = 1767225600  # 2026-01-01 00:00 UTC


def source_date_epoch(source_dir):
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return int(os.environ["SOURCE_DATE_EPOCH"])
    try:
        out = subprocess.run(["git", "-C", source_dir, "log", "-1", "--format=%ct"],
                             capture_output=True, text=True, check=True).stdout.strip()
        return int(out)
    except (OSError, subprocess.CalledProcessError, ValueError):
        return FALLBACK_EPOCH


def readme_bytes(template_path, version):
    with open(template_path, encoding="utf-8") as template:
        text = template.read().replace("@VERSION@", version)
    lines = text.replace("\r\n", "\n").split("\n")
    # A heading's underline is as long as the heading, whatever the version's length.
    for at in range(1, len(lines)):
        if lines[at] and lines[at - 1] and set(lines[at]) <= {"="} | {"-"} and len(set(lines[at])) == 1:
            lines[at] = lines[at][0] * len(lines[at - 1])
    return "\r\n".join(lines).encode("cp1252")


def write_archive(path, entries, epoch):
    # DOS time stamps have two-second steps and no zone: the UTC time of the commit, rounded down.
    stamp = time.gmtime(max(epoch, 315532800) // 2 * 2)[:6]
    with zipfile.ZipFile(path, "w") as archive:
        for name, data in entries:
            info = zipfile.ZipInfo(name, date_time=stamp)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 0  # MS-DOS: no Unix owner or mode bits
            info.external_attr = 0x20  # the archive attribute, as Windows' own archives have
            archive.writestr(info, data, compresslevel=9)


def sha256(path):
    with open(path, "rb") as file:
        return hashlib.sha256(file.read()).hexdigest()


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--dll", required=True)
    parser.add_argument("--version", required=True, help="the version as users see it, e.g. 1.0")
    parser.add_argument("--version-quad", required=True, help="e.g. 1.0.0.0")
    parser.add_argument("--copyright", required=True)
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--makensis", required=True)
    parser.add_argument("--home-page", required=True)
    parser.add_argument("--product-page", required=True)
    parser.add_argument("--contact", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    os.makedirs(args.out, exist_ok=True)
    base = "gen_tessaline-" + args.version
    dll = os.path.join(args.out, "gen_tessaline.dll")
    archive = os.path.join(args.out, base + ".zip")
    installer = os.path.join(args.out, base + "-setup.exe")

    epoch = source_date_epoch(args.source_dir)
    shutil.copyfile(args.dll, dll)
    # The installer keeps the file's time stamp, to give it to the installed copy.
    os.utime(dll, (epoch, epoch))
    with open(dll, "rb") as file:
        dll_bytes = file.read()
    readme = readme_bytes(os.path.join(args.source_dir, "release", "ReadMe.txt"), args.version)
    write_archive(archive, [("gen_tessaline.dll", dll_bytes), ("ReadMe.txt", readme)], epoch)

    subprocess.run([args.makensis, "-V2", "-INPUTCHARSET", "UTF8",
                    "-DVERSION_TEXT=" + args.version, "-DVERSION_QUAD=" + args.version_quad,
                    "-DCOPYRIGHT=" + args.copyright, "-DDLL=" + os.path.abspath(dll),
                    "-DOUTFILE=" + os.path.abspath(installer),
                    "-DHOME_PAGE=" + args.home_page, "-DPRODUCT_PAGE=" + args.product_page,
                    "-DCONTACT=" + args.contact,
                    os.path.join(args.source_dir, "installer", "gen_tessaline.nsi")],
                   check=True, stdout=subprocess.DEVNULL)

    with open(os.path.join(args.out, "SHA256SUMS"), "w", newline="\n") as sums:
        for path in (dll, archive, installer):
            sums.write("%s  %s\n" % (sha256(path), os.path.basename(path)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
