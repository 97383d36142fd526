#!/usr/bin/env python3
"""A shown page of an album folder in a recorded library, made by the real page maker under Wine:
it links the library's page by its address, and the user's style sheet there only while the
library's folder is the user's own. Wine tells a folder's owner from its Unix owner: a folder of
another Unix user is another's (the test makes one with chown, and so runs as root).

Usage: shown_library_test.py SOURCE_DIR BUILD_DIR"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE_DIR, BUILD_DIR = sys.argv[1:3]
ANOTHER_USER = 1234


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def address(path):
    """A path's address as the page maker writes it: each byte but the letters, digits and -./:\\
    escaped (the test's folders are of ASCII alone)."""
    safe = "-./:\\0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
    return "file:///" + "".join(c if c in safe else "%%%02X" % ord(c) for c in windows_path(path))


class ShownLibrary(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="shown-library-", dir=BUILD_DIR)
        self.temp = os.path.join(self.work, "temp")
        os.mkdir(self.temp)
        self.library = os.path.join(self.work, "Music")
        shutil.copytree(os.path.join(BUILD_DIR, "fixtures", "audio"), self.library)

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def run_windows(self, *arguments):
        command = [os.path.join(SOURCE_DIR, "scripts", "wine-run"),
                   os.path.join(BUILD_DIR, "bin", "with_temp_folder.exe"), windows_path(self.temp) + "\\",
                   os.path.join(BUILD_DIR, "bin", "tessaline-pages.exe"), *arguments]
        return subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=240)

    def shown_page(self, album):
        """The shown page of ALBUM of the library, made in the user's own folder for them."""
        own = [name for name in os.listdir(self.temp) if name.startswith("tessaline-S-")]
        self.assertEqual(len(own), 1, os.listdir(self.temp))
        page = os.path.join(self.temp, own[0], "tessaline-shown-1a2b.html")
        run = self.run_windows("--show", windows_path(os.path.join(self.library, album)), windows_path(page))
        self.assertEqual(run.returncode, 0, run.stderr)
        with open(page, encoding="utf-8") as file:
            return file.read()

    @unittest.skipUnless(hasattr(os, "geteuid") and os.geteuid() == 0, "chown to another user takes root")
    def test_the_library_is_linked_and_its_style_sheet_only_while_the_folder_is_the_users(self):
        made = self.run_windows(windows_path(self.library))  # writes the library page, and records it
        self.assertEqual(made.returncode, 0, made.stdout + made.stderr)
        self.assertIn("library page written", made.stdout)
        # A refused --show makes the user's own folder for shown pages.
        self.run_windows("--show", windows_path(self.library), windows_path(os.path.join(self.temp, "x.html")))

        library_link = '<p class="library"><a href="%s">All albums</a></p>' % address(
            os.path.join(self.library, "tessaline-library.html"))
        sheet_link = '<link rel="stylesheet" type="text/css" href="%s">' % address(
            os.path.join(self.library, "tessaline.css"))
        page = self.shown_page("Folder Image")
        self.assertIn(library_link, page)
        self.assertIn(sheet_link, page)

        os.chown(self.library, ANOTHER_USER, ANOTHER_USER)
        page = self.shown_page("Folder Image")
        self.assertIn(library_link, page, "its page is still linked")
        self.assertNotIn("tessaline.css", page, "no style sheet of another's folder")

        os.chown(self.library, 0, 0)
        os.remove(os.path.join(self.library, "tessaline-library.html"))
        self.assertNotIn("All albums", self.shown_page("Folder Image"), "no library page, no link")
        # The record forgets the library again.
        self.assertEqual(self.run_windows("--remove", windows_path(self.library)).returncode, 0)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
