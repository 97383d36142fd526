#!/usr/bin/env python3
"""The installer across a restart of Windows, in a Wine prefix of this test's own (the suite's other
tests run in parallel in theirs): an uninstall run in place leaves its own file to be deleted at the
next start, and a reinstall before that start must keep the uninstaller that it has just written.

Usage: installer_restart_test.py SOURCE_DIR BUILD_DIR RELEASE_DIR VERSION"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

# The tests' own reference, read without leaving compiled files in the checkout.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "reference"))
from plugin_contract import PLUGIN_TITLE, UNINSTALL_KEY  # noqa: E402

SOURCE_DIR, BUILD_DIR, RELEASE_DIR, VERSION = sys.argv[1:5]
WINE_RUN = os.path.join(SOURCE_DIR, "scripts", "wine-run")
INSTALLER = os.path.join(RELEASE_DIR, "gen_tessaline-%s-setup.exe" % VERSION)
SESSION_MANAGER = r"HKLM\SYSTEM\CurrentControlSet\Control\Session Manager"
PENDING = "PendingFileRenameOperations"
# Another program's pending operations, which the install must leave as they are.
OTHERS = [r"\??\C:\other program\old.dll", "", r"\??\C:\other program\new.dll", r"\??\C:\other program\in use.dll"]


def windows_path(path):
    """The path as Wine's programs see it, on its drive Z:."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Prefix:
    def __init__(self, path):
        shutil.rmtree(path, ignore_errors=True)
        self.env = dict(os.environ, TESSALINE_WINEPREFIX=path)
        self.path = path
        self.run([])  # makes the prefix and starts its server

    def run(self, arguments):
        return subprocess.run([WINE_RUN, *arguments], env=self.env, stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=300)

    def status(self, *arguments):
        return self.run(list(arguments)).returncode

    def query(self, key, name):
        result = self.run(["reg", "query", key, "/v", name])
        return result.stdout.decode("utf-8", "replace").replace("\r", "") if result.returncode == 0 else ""

    def set_pending(self, items):
        """Sets the pending file operations to ITEMS, pairs of source and target (\"\" deletes)."""
        data = "".join(item + "\0" for item in items) + "\0"
        values = ",".join("%02x" % byte for byte in data.encode("utf-16-le"))
        reg = os.path.join(self.path, "pending.reg")
        with open(reg, "w", encoding="utf-16", newline="") as file:
            file.write("Windows Registry Editor Version 5.00\r\n\r\n[%s]\r\n\"%s\"=hex(7):%s\r\n"
                       % (SESSION_MANAGER.replace("HKLM", "HKEY_LOCAL_MACHINE"), PENDING, values))
        return self.status("regedit", "/s", windows_path(reg))

    def close(self):
        self.run(["--stop"])
        shutil.rmtree(self.path, ignore_errors=True)


class Restart(unittest.TestCase):
    def setUp(self):
        self.prefix = Prefix(os.path.join(BUILD_DIR, "wineprefix-restart"))
        # No blank in the folder: the uninstaller's _?= must stand unquoted.
        self.player = tempfile.mkdtemp(prefix="tessaline-restart-")
        os.mkdir(os.path.join(self.player, "Plugins"))
        self.plugins = windows_path(os.path.join(self.player, "Plugins"))
        self.uninstaller = os.path.join(self.player, "Plugins", "uninstall-gen_tessaline.exe")

    def tearDown(self):
        self.prefix.close()
        shutil.rmtree(self.player, ignore_errors=True)

    def test_a_reinstall_before_a_restart_keeps_its_uninstaller(self):
        prefix = self.prefix
        own_uninstaller = self.plugins + r"\uninstall-gen_tessaline.exe"
        self.assertEqual(prefix.status(windows_path(INSTALLER), "/S", "/D=" + windows_path(self.player)), 0)
        # Removed as the list of installed programs removes it: the uninstaller runs in place and
        # leaves its own file to the next start.
        self.assertEqual(prefix.status(own_uninstaller, "/S", "_?=" + self.plugins), 0)
        pending = prefix.query(SESSION_MANAGER, PENDING)
        self.assertIn(own_uninstaller, pending, "the uninstall left its file to the next start")
        self.assertEqual(prefix.set_pending(OTHERS + ["\\??\\" + own_uninstaller, ""]), 0)

        self.assertEqual(prefix.status(windows_path(INSTALLER), "/S", "/D=" + windows_path(self.player)), 0)
        pending = prefix.query(SESSION_MANAGER, PENDING)
        self.assertNotIn("uninstall-gen_tessaline.exe", pending)
        for other in OTHERS[0::2]:
            self.assertIn(other, pending, "another program's pending operation stays")

        self.assertEqual(prefix.status("wineboot", "-r"), 0)
        self.assertTrue(os.path.exists(self.uninstaller), "the new uninstaller outlived the restart")
        self.assertIn(PLUGIN_TITLE + " " + VERSION, prefix.query(UNINSTALL_KEY, "DisplayName"))
        self.assertEqual(prefix.status(own_uninstaller, "/S", "_?=" + self.plugins), 0)
        self.assertFalse(os.path.exists(os.path.join(self.player, "Plugins", "gen_tessaline.dll")))
        self.assertEqual(prefix.query(UNINSTALL_KEY, "DisplayName"), "")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
