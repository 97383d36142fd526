#!/usr/bin/env python3
"""The release files as they leave the build: the archive's listing and its ReadMe, the sums, and
two builds of the same sources in different folders at different times giving the same bytes.

Usage: release_files_test.py SOURCE_DIR RELEASE_DIR VERSION [unittest arguments]"""

import hashlib
import os
import struct
import subprocess
import sys
import tarfile
import tempfile
import time
import unittest
import zipfile

SOURCE_DIR = RELEASE_DIR = VERSION = None


def taglib_source():
    return [name for name in os.listdir(RELEASE_DIR) if name.startswith("taglib-") and name.endswith("-source.tar")]


def release_files():
    return ["gen_tessaline.dll", "tessaline-pages.exe", "tessaline-pages-window.exe", "TagLib.txt",
            "gen_tessaline-%s.zip" % VERSION, "gen_tessaline-%s-setup.exe" % VERSION] + taglib_source()


ARCHIVE, INSTALLER = 4, 5  # their places in release_files()


def read(path):
    with open(path, "rb") as file:
        return file.read()


class Archive(unittest.TestCase):
    def test_holds_the_dll_and_a_crlf_readme_stamped_with_the_commit(self):
        with zipfile.ZipFile(os.path.join(RELEASE_DIR, release_files()[ARCHIVE])) as archive:
            self.assertIsNone(archive.testzip())
            self.assertEqual(archive.namelist(), ["gen_tessaline.dll", "tessaline-pages.exe", "tessaline-pages-window.exe",
                                                  "ReadMe.txt", "TagLib.txt", "tessaline-dark.css"])
            with open(os.path.join(SOURCE_DIR, "release", "tessaline-dark.css"), "rb") as sheet:
                self.assertEqual(archive.read("tessaline-dark.css"), sheet.read())
            for name in ["gen_tessaline.dll", "tessaline-pages.exe", "tessaline-pages-window.exe", "TagLib.txt"]:
                self.assertEqual(archive.read(name), read(os.path.join(RELEASE_DIR, name)), name)
            readme = archive.read("ReadMe.txt")
            epoch = make_release.source_date_epoch(SOURCE_DIR)
            for info in archive.infolist():
                self.assertEqual(info.create_system, 0, info.filename)
                self.assertEqual(info.date_time, time.gmtime(epoch // 2 * 2)[:6], info.filename)
        self.assertTrue(readme.endswith(b"\r\n"))
        self.assertEqual(readme.count(b"\n"), readme.count(b"\r\n"), "every line ends with CR LF")
        self.assertEqual(readme.count(b"\r"), readme.count(b"\r\n"), "no CR alone")
        text = readme.decode("ascii")
        for words in ["Installing", "Uninstalling", "Settings", "Enable plug-in",
                      "Open WinAMP Mini-Browser on start-up", "tessaline-fallback.html", "Known limits",
                      release_files()[INSTALLER] + " /S /D=", "tessaline-pages", "tessaline-pages-window.exe"]:
            self.assertIn(words, text)
        self.assertNotIn("@VERSION@", text)

    def test_carries_the_tag_librarys_notice_and_the_source_that_was_built(self):
        notice = read(os.path.join(RELEASE_DIR, "TagLib.txt")).decode("latin-1")
        self.assertIn("Mozilla Public License 1.1", notice)
        self.assertIn("MOZILLA PUBLIC LICENSE", notice)
        self.assertEqual(len(taglib_source()), 1)
        self.assertIn(taglib_source()[0], notice)
        with tarfile.open(os.path.join(RELEASE_DIR, taglib_source()[0])) as tar:
            names = tar.getnames()
        self.assertIn("taglib_1.13.orig.tar.gz", names)
        self.assertTrue(any(name.endswith(".debian.tar.xz") for name in names), names)
        self.assertTrue(any(name.endswith(".dsc") for name in names), names)
        with open(os.path.join(SOURCE_DIR, "third_party", "taglib.sha256"), encoding="ascii") as pinned:
            expected = pinned.read().split()[0]
        with tarfile.open(os.path.join(RELEASE_DIR, taglib_source()[0])) as tar:
            upstream = tar.extractfile("taglib_1.13.orig.tar.gz").read()
        self.assertEqual(hashlib.sha256(upstream).hexdigest(), expected, "the tarball whose hash the tree keeps")

    def test_sums_list_every_release_file(self):
        with open(os.path.join(RELEASE_DIR, "SHA256SUMS"), encoding="ascii") as sums:
            lines = sums.read().splitlines()
        expected = ["%s  %s" % (hashlib.sha256(read(os.path.join(RELEASE_DIR, name))).hexdigest(), name)
                    for name in release_files()]
        self.assertEqual(lines, expected)


WINDOWS_GUI, WINDOWS_CONSOLE = 2, 3


class Installer(unittest.TestCase):
    def check_program(self, name, subsystem):
        image = read(os.path.join(RELEASE_DIR, name))
        headers = struct.unpack_from("<I", image, 0x3C)[0]
        self.assertEqual(image[headers:headers + 4], b"PE\0\0", name)
        self.assertEqual(struct.unpack_from("<H", image, headers + 4)[0], 0x14C, "i386: " + name)
        optional = headers + 24
        self.assertEqual(struct.unpack_from("<H", image, optional)[0], 0x10B, "PE32: " + name)
        os_version = struct.unpack_from("<HH", image, optional + 40)
        subsystem_version = struct.unpack_from("<HH", image, optional + 48)
        self.assertLessEqual(os_version, (5, 1), name)
        self.assertLessEqual(subsystem_version, (5, 1), name)
        self.assertEqual(struct.unpack_from("<H", image, optional + 68)[0], subsystem, name)

    def test_is_a_32bit_windows_program_that_xp_runs(self):
        self.check_program(release_files()[INSTALLER], WINDOWS_GUI)

    def test_the_page_makers_window_never_makes_a_console_and_its_console_program_is_one(self):
        self.check_program("tessaline-pages-window.exe", WINDOWS_GUI)
        self.check_program("tessaline-pages.exe", WINDOWS_CONSOLE)


class Reproducible(unittest.TestCase):
    def build(self, folder):
        subprocess.run(["cmake", "-S", SOURCE_DIR, "-B", folder, "-G", "Ninja",
                        "-DCMAKE_TOOLCHAIN_FILE=" + os.path.join(SOURCE_DIR, "cmake", "mingw-i686.cmake"),
                        "-DCMAKE_BUILD_TYPE=Release", "-DTESSALINE_BUILD_TESTS=OFF"],
                       check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", folder, "--target", "release"], check=True, stdout=subprocess.DEVNULL)
        return {name: read(os.path.join(folder, "release", name)) for name in release_files() + ["SHA256SUMS"]}

    def test_two_builds_give_the_same_bytes(self):
        with tempfile.TemporaryDirectory() as scratch:
            first = self.build(os.path.join(scratch, "first build"))
            time.sleep(2)  # a later second, and a later two-second step of the archive's clock
            second = self.build(os.path.join(scratch, "elsewhere", "second"))
        for name in first:
            self.assertEqual(first[name], second[name], name + " differs between the two builds")
            self.assertEqual(first[name], read(os.path.join(RELEASE_DIR, name)), name + " differs from the suite's build")


if __name__ == "__main__":
    SOURCE_DIR, RELEASE_DIR, VERSION = sys.argv[1], sys.argv[2], sys.argv[3]
    # The archive is stamped with the date that the release script itself takes.
    sys.path.insert(0, os.path.join(SOURCE_DIR, "release"))
    import make_release
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:], verbosity=2)
