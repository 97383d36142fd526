#!/usr/bin/env python3
"""Makes the release files from a built plug-in and page maker: the DLL, the archive (the DLL, the
page maker's console and window programs, ReadMe.txt, the tag library's notice and the example style
sheet tessaline-dark.css), the installer, the tag library's source as it
was built, and SHA256SUMS over them, all in one folder. The same programs and sources give the same
bytes: archive entries are stamped with the last commit's date and written in a fixed order."""

import argparse
import hashlib
import os
import shutil
import subprocess
import sys
import tarfile
import time
import zipfile

# Used when neither SOURCE_DATE_EPOCH nor the checkout's history gives a date.
FALLBACK_EPOCH = 1767225600  # 2026-01-01 00:00 UTC


# The example of a look of the user's own, shipped beside the page maker.
STYLE_SHEET = "tessaline-dark.css"

def source_date_epoch(source_dir):
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return int(os.environ["SOURCE_DATE_EPOCH"])
    try:
        out = subprocess.run(["git", "-C", source_dir, "log", "-1", "--format=%ct"],
                             capture_output=True, text=True, check=True).stdout.strip()
        return int(out)
    except (OSError, subprocess.CalledProcessError, ValueError):
        return FALLBACK_EPOCH


def crlf_lines(text):
    return "\r\n".join(text.replace("\r\n", "\n").split("\n"))


def readme_bytes(template_path, version):
    with open(template_path, encoding="utf-8") as template:
        text = template.read().replace("@VERSION@", version)
    lines = text.replace("\r\n", "\n").split("\n")
    # A heading's underline is as long as the heading, whatever the version's length.
    for at in range(1, len(lines)):
        if lines[at] and lines[at - 1] and set(lines[at]) <= {"="} | {"-"} and len(set(lines[at])) == 1:
            lines[at] = lines[at][0] * len(lines[at - 1])
    return "\r\n".join(lines).encode("cp1252")


def taglib_notice(taglib_dir, revision):
    """The tag library's notice: what it is, the terms taken, where its source is, and the licence."""
    with open(os.path.join(taglib_dir, "source", "COPYING.MPL"), encoding="latin-1") as licence:
        mpl = licence.read()
    notice = ("tessaline-pages.exe contains TagLib %s (Debian's source package taglib %s),\n"
              "the library that reads the tags of audio files. TagLib is distributed under the GNU\n"
              "Lesser General Public License 2.1 and the Mozilla Public License 1.1; tessaline-pages.exe\n"
              "links only its parts under the Mozilla Public License 1.1, whose text follows, and uses\n"
              "them under its terms. The exact source that was built, Debian's tarball and its patches,\n"
              "is released beside this program as %s.\n\n" % (revision.split("-")[0], revision,
                                                             taglib_source_name(revision)))
    return crlf_lines(notice + mpl).encode("latin-1")


def taglib_source_name(revision):
    return "taglib-%s-source.tar" % revision.replace("+", "_")


def write_taglib_source(path, taglib_dir, epoch):
    """The source package's files, in name order, owned by nobody and stamped with the commit."""
    package = os.path.join(taglib_dir, "package")
    with tarfile.open(path, "w", format=tarfile.USTAR_FORMAT) as tar:
        for name in sorted(os.listdir(package)):
            info = tar.gettarinfo(os.path.join(package, name), arcname=name)
            info.mtime, info.uid, info.gid, info.uname, info.gname, info.mode = epoch, 0, 0, "", "", 0o644
            with open(os.path.join(package, name), "rb") as file:
                tar.addfile(info, file)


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
    parser.add_argument("--pages", required=True, help="the built tessaline-pages.exe")
    parser.add_argument("--pages-window", required=True, help="the built tessaline-pages-window.exe")
    parser.add_argument("--taglib-dir", required=True, help="where scripts/fetch-taglib left the tag library")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    os.makedirs(args.out, exist_ok=True)
    base = "gen_tessaline-" + args.version
    dll = os.path.join(args.out, "gen_tessaline.dll")
    archive = os.path.join(args.out, base + ".zip")
    installer = os.path.join(args.out, base + "-setup.exe")
    pages = os.path.join(args.out, "tessaline-pages.exe")
    pages_window = os.path.join(args.out, "tessaline-pages-window.exe")
    notice = os.path.join(args.out, "TagLib.txt")
    with open(os.path.join(args.taglib_dir, "REVISION"), encoding="ascii") as revision_file:
        revision = revision_file.read().strip()
    taglib_source = os.path.join(args.out, taglib_source_name(revision))

    epoch = source_date_epoch(args.source_dir)
    shutil.copyfile(args.dll, dll)
    # The installer keeps the file's time stamp, to give it to the installed copy.
    os.utime(dll, (epoch, epoch))
    for built, released in ((args.pages, pages), (args.pages_window, pages_window)):
        shutil.copyfile(built, released)
        os.utime(released, (epoch, epoch))
    with open(notice, "wb") as file:
        file.write(taglib_notice(args.taglib_dir, revision))
    os.utime(notice, (epoch, epoch))
    with open(dll, "rb") as file:
        dll_bytes = file.read()
    with open(pages, "rb") as file:
        pages_bytes = file.read()
    with open(pages_window, "rb") as file:
        pages_window_bytes = file.read()
    readme = readme_bytes(os.path.join(args.source_dir, "release", "ReadMe.txt"), args.version)
    style_sheet_path = os.path.join(args.source_dir, "release", STYLE_SHEET)
    with open(style_sheet_path, "rb") as file:
        style_sheet = file.read()
    write_archive(archive, [("gen_tessaline.dll", dll_bytes), ("tessaline-pages.exe", pages_bytes),
                            ("tessaline-pages-window.exe", pages_window_bytes),
                            ("ReadMe.txt", readme), ("TagLib.txt", taglib_notice(args.taglib_dir, revision)),
                            (STYLE_SHEET, style_sheet)], epoch)
    write_taglib_source(taglib_source, args.taglib_dir, epoch)

    subprocess.run([args.makensis, "-V2", "-INPUTCHARSET", "UTF8",
                    "-DVERSION_TEXT=" + args.version, "-DVERSION_QUAD=" + args.version_quad,
                    "-DCOPYRIGHT=" + args.copyright, "-DDLL=" + os.path.abspath(dll),
                    "-DOUTFILE=" + os.path.abspath(installer),
                    "-DHOME_PAGE=" + args.home_page, "-DPRODUCT_PAGE=" + args.product_page,
                    "-DCONTACT=" + args.contact, "-DPAGES=" + os.path.abspath(pages),
                    "-DPAGES_WINDOW=" + os.path.abspath(pages_window),
                    "-DSTYLE_SHEET=" + os.path.abspath(style_sheet_path),
                    "-DTAGLIB_NOTICE=" + os.path.abspath(notice),
                    os.path.join(args.source_dir, "installer", "gen_tessaline.nsi")],
                   check=True, stdout=subprocess.DEVNULL)

    with open(os.path.join(args.out, "SHA256SUMS"), "w", newline="\n") as sums:
        for path in (dll, pages, pages_window, notice, archive, installer, taglib_source):
            sums.write("%s  %s\n" % (sha256(path), os.path.basename(path)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
