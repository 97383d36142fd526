#!/usr/bin/env python3
"""Links planted where the programs write, as another user or a script outside the prefix would
plant them: Unix symbolic links, which Wine shows as plain files (or folders) and which a write
that opens what is there (CREATE_ALWAYS) follows; and one by the name of a library's small covers'
folder. Each checks that the file that a link names is
unchanged and that the page is right.

Usage: planted_links_test.py SOURCE_DIR BUILD_DIR"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE_DIR = BUILD_DIR = None
# Earlier temporary files were named by the process id alone, which Wine gives in steps of 4 from
# a small number: every id of a busy prefix is covered.
GUESSED_PROCESS_IDS = range(4, 0x4000, 4)
VICTIM_TEXT = b"a document of the user's, never to be overwritten\r\n"


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def escaped(address):
    """An address as the plug-in posts it: each byte but the letters, digits and -./:\\ escaped."""
    safe = b"-./:\\0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
    return "".join(chr(byte) if byte in safe else "%%%02X" % byte for byte in address.encode("utf-8"))


class PlantedLinks(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="planted-links-", dir=BUILD_DIR)
        self.temp = os.path.join(self.work, "temp")
        os.mkdir(self.temp)
        self.victim = os.path.join(self.work, "victim.txt")
        with open(self.victim, "wb") as victim:
            victim.write(VICTIM_TEXT)
        self.album = os.path.join(self.work, "Music", "Album")
        shutil.copytree(os.path.join(BUILD_DIR, "fixtures", "audio", "Embedded Cover"), self.album)

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def run_windows(self, program, *arguments, temp=True):
        """Runs a program of the build under Wine, with the test's own temp folder."""
        command = [os.path.join(SOURCE_DIR, "scripts", "wine-run")]
        if temp:
            command += [os.path.join(BUILD_DIR, "bin", "with_temp_folder.exe"), windows_path(self.temp) + "\\"]
        command += [os.path.join(BUILD_DIR, "bin", program), *arguments]
        return subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, timeout=240)

    def plant(self, folder, names):
        for name in names:
            os.symlink(self.victim, os.path.join(folder, name))

    def assert_victim_unchanged(self):
        self.assertFalse(os.path.islink(self.victim))
        with open(self.victim, "rb") as victim:
            self.assertEqual(victim.read(), VICTIM_TEXT, "the linked file was written through a planted link")

    def assert_own_page(self, path, starts_with):
        self.assertTrue(os.path.isfile(path), path)
        self.assertFalse(os.path.islink(path), path + " is a planted link, moved into the page's place")
        with open(path, "rb") as page:
            self.assertEqual(page.read(len(starts_with)), starts_with)

    def own_folder(self):
        """The user's own folder below the test's temp folder, made by a refused --show run."""
        refused = self.run_windows("tessaline-pages.exe", "--show", windows_path(self.album),
                                   windows_path(os.path.join(self.temp, "tessaline-shown-0.html")))
        self.assertEqual(refused.returncode, 1, refused.stderr)
        folders = [name for name in os.listdir(self.temp) if name.startswith("tessaline-S-")]
        self.assertEqual(len(folders), 1, os.listdir(self.temp))
        return os.path.join(self.temp, folders[0])

    def test_the_page_makers_temporary_files_in_an_album_folder(self):
        self.plant(self.album, ["%s.tessaline-%d.tmp" % (name, pid) for pid in GUESSED_PROCESS_IDS
                                for name in ("index.html", "tessaline-cover.png")])
        run = self.run_windows("tessaline-pages.exe", windows_path(os.path.dirname(self.album)), temp=False)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assert_victim_unchanged()
        self.assert_own_page(os.path.join(self.album, "index.html"), b"<!DOCTYPE HTML")
        self.assert_own_page(os.path.join(self.album, "tessaline-cover.png"), b"\x89PNG")
        # A link is never deleted either: Wine would delete the file that it names.
        self.assertEqual([name for name in os.listdir(self.album)
                          if name.endswith(".tmp") and not os.path.islink(os.path.join(self.album, name))], [],
                         "no temporary file of the run's own stays")

    def test_a_shown_pages_temporary_files(self):
        own = self.own_folder()
        page = os.path.join(own, "tessaline-shown-1a2b.html")
        self.plant(own, ["%s.tessaline-%d.tmp" % (name, pid) for pid in GUESSED_PROCESS_IDS
                         for name in ("tessaline-shown-1a2b.html", "tessaline-shown-1a2b-cover.png")])
        run = self.run_windows("tessaline-pages.exe", "--show", windows_path(self.album), windows_path(page))
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assert_victim_unchanged()
        self.assert_own_page(page, b"<!DOCTYPE HTML")
        self.assert_own_page(os.path.join(own, "tessaline-shown-1a2b-cover.png"), b"\x89PNG")

    def play(self):
        """The plug-in alone (no page maker beside it) in the stand-in player, on the album; its log."""
        plugin = os.path.join(self.work, "Plugins")
        os.mkdir(plugin)
        shutil.copy(os.path.join(BUILD_DIR, "bin", "gen_tessaline.dll"), plugin)
        run = self.run_windows("tessaline-player.exe", "--seconds-per-entry", "1", "--entries", "1",
                               windows_path(os.path.join(plugin, "gen_tessaline.dll")), windows_path(self.album))
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        return [line for line in run.stdout.decode("utf-8", "replace").splitlines() if line.startswith("show ")]

    def test_the_fallback_page(self):
        own = self.own_folder()
        page = os.path.join(own, "tessaline-fallback.html")
        self.plant(own, ["tessaline-fallback.html"] +
                   ["tessaline-fallback.html.tessaline-%d.tmp" % pid for pid in GUESSED_PROCESS_IDS])
        shows = self.play()
        self.assertEqual(len(shows), 1, shows)
        self.assertTrue(shows[0].endswith("\\tessaline-fallback.html"), shows)
        self.assert_victim_unchanged()
        self.assert_own_page(page, b"<html><meta http-equiv=\"refresh\"")

    def test_a_folder_of_the_users_own_that_is_a_link_or_anothers(self):
        own = self.own_folder()
        attacker = os.path.join(self.work, "attacker")
        os.mkdir(attacker)
        shutil.rmtree(own)
        os.symlink(attacker, own)
        shows = self.play()
        self.assertEqual(shows, ["show file:///" + escaped(windows_path(self.album) + "\\index.html")],
                         "no folder of the user's own: the folder's missing page")
        self.assertEqual(os.listdir(attacker), [], "nothing written through the link")

        os.unlink(own)
        os.mkdir(own)
        os.chown(own, 1000, 1000)  # another Unix user's: Wine names its owner by another SID
        shutil.rmtree(os.path.join(self.work, "Plugins"))
        shows = self.play()
        self.assertEqual(len(shows), 1, shows)
        self.assertTrue(shows[0].endswith("\\index.html"), shows)
        self.assertEqual(os.listdir(own), [])

    def test_the_small_covers_folder_of_a_library(self):
        """A link by the small covers' folder's name: nothing is written into the folder that it
        names, and --remove takes nothing from it, a name of the small covers' form included."""
        library = os.path.dirname(self.album)
        shutil.copytree(os.path.join(BUILD_DIR, "fixtures", "audio", "Folder Image"), os.path.join(library, "Other"))
        elsewhere = os.path.join(self.work, "elsewhere")
        os.mkdir(elsewhere)
        kept = ["my notes.txt", "0123456789abcdef-96x96.jpg"]
        for name in kept:
            with open(os.path.join(elsewhere, name), "wb") as file:
                file.write(VICTIM_TEXT)
        os.symlink(elsewhere, os.path.join(library, "tessaline-thumbnails"))
        for arguments in ([], ["--remove"]):
            run = self.run_windows("tessaline-pages.exe", *arguments, windows_path(library), temp=False)
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
            self.assertEqual(sorted(os.listdir(elsewhere)), sorted(kept))
            for name in kept:
                with open(os.path.join(elsewhere, name), "rb") as file:
                    self.assertEqual(file.read(), VICTIM_TEXT)
        self.assertTrue(os.path.islink(os.path.join(library, "tessaline-thumbnails")))


if __name__ == "__main__":
    SOURCE_DIR, BUILD_DIR = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
