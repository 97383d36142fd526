#!/usr/bin/env python3
"""The set-up's source entries for the tag library, made from a machine's apt sources in both of
their forms, on folders that stand in for /etc/apt.

Usage: debian_source_entries_test.py SOURCE_DIR"""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(sys.argv.pop(1) if len(sys.argv) > 1 else os.getcwd(), "scripts", "debian-source-entries.py")
KEY = "/usr/share/keyrings/debian-archive-keyring.gpg"


def entries(files):
    """What the script prints for an apt folder of `files` (name: text), and its exit status."""
    with tempfile.TemporaryDirectory() as apt:
        os.makedirs(os.path.join(apt, "sources.list.d"))
        for name, text in files.items():
            with open(os.path.join(apt, name), "w", encoding="utf-8") as file:
                file.write(text)
        done = subprocess.run([sys.executable, SCRIPT, apt], capture_output=True, text=True)
        return done.stdout, done.returncode


class SourceEntries(unittest.TestCase):
    def test_each_form_of_the_machines_sources(self):
        mirror_stanza = ("Types: deb-src\nURIs: http://mirror.example/debian\nSuites: bookworm\nComponents: main contrib\n"
                         "Signed-By: " + KEY + "\n")
        cases = [
            ("one-line entries, comments and a suite of another release left out",
             {"sources.list": "# the machine's archive\n"
                              "deb [arch=amd64 signed-by=" + KEY + "] http://mirror.example/debian bookworm main contrib\n"
                              "deb http://mirror.example/debian trixie main\n"
                              "deb-src http://mirror.example/debian-security bookworm-security main # sources too\n"},
             mirror_stanza + "\nTypes: deb-src\nURIs: http://mirror.example/debian-security\nSuites: bookworm-security\n"
                             "Components: main\n"),
            ("a stanza of several suites keeps Debian 12's alone",
             {"sources.list.d/debian.sources":
                 "Types: deb\n# a snapshot of it\nURIs: http://mirror.example/debian\n"
                 "Suites: bookworm bookworm-updates bookworm-backports\nComponents: main\nSigned-By: " + KEY + "\n\n"
                 "Types: deb\nURIs: http://mirror.example/debian-security\nSuites: bookworm-security\n"
                 "Components: main\nEnabled: no\n"},
             "Types: deb-src\nURIs: http://mirror.example/debian\nSuites: bookworm bookworm-updates\n"
             "Components: main\nSigned-By: " + KEY + "\n"),
            ("a key written into the stanza stays whole",
             {"sources.list.d/local.sources":
                 "Types: deb deb-src\nURIs: http://local.example/debian\nSuites: bookworm\nComponents: main\n"
                 "Signed-By:\n -----BEGIN PGP PUBLIC KEY BLOCK-----\n .\n mQINBGPL\n -----END PGP PUBLIC KEY BLOCK-----\n"},
             "Types: deb-src\nURIs: http://local.example/debian\nSuites: bookworm\nComponents: main\nSigned-By:\n"
             " -----BEGIN PGP PUBLIC KEY BLOCK-----\n .\n mQINBGPL\n -----END PGP PUBLIC KEY BLOCK-----\n"),
            ("files that apt does not read are not read either",
             {"sources.list.d/old.list.disabled": "deb http://elsewhere.example/debian bookworm main\n",
              "sources.list.d/same.list": "deb [signed-by=" + KEY + "] http://mirror.example/debian bookworm main contrib\n",
              "sources.list.d/twice.list": "deb [signed-by=" + KEY + "] http://mirror.example/debian bookworm main contrib\n"},
             mirror_stanza),
        ]
        for what, files, expected in cases:
            with self.subTest(what):
                printed, status = entries(files)
                self.assertEqual(status, 0)
                self.assertEqual(printed, expected)

    def test_a_machine_without_debian_12s_archive_is_told(self):
        printed, status = entries({"sources.list": "deb http://mirror.example/debian trixie main\n"})
        self.assertEqual((printed, status), ("", 1))


if __name__ == "__main__":
    unittest.main()
