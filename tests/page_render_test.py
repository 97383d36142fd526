#!/usr/bin/env python3
"""The pages that the page maker writes, as a real browser engine renders them in a window as small
as the mini-browser's (300 by 400 pixels): none scrolls sideways, long words and all. Debian's
chromium stands in for the mini-browser's old engine, which is not to be had here.

Usage: page_render_test.py SOURCE_DIR BUILD_DIR"""

import html
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE_DIR, BUILD_DIR = sys.argv[1:3]
WINE_RUN = os.path.join(SOURCE_DIR, "scripts", "wine-run")
FIXTURES = os.path.join(BUILD_DIR, "fixtures", "audio")
PAGE_MAKER = os.path.join(BUILD_DIR, "bin", "tessaline-pages.exe")


def chromium_command(profile):
    command = ["chromium", "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--user-data-dir=" + profile, "--allow-file-access-from-files"]
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        command.append("--no-sandbox")  # chromium does not start as root without it
    return command


class Render(unittest.TestCase):
    def test_no_page_scrolls_sideways_at_300_pixels(self):
        with tempfile.TemporaryDirectory() as work:
            library = os.path.join(work, "Music")
            shutil.copytree(FIXTURES, library)
            made = subprocess.run([WINE_RUN, PAGE_MAKER, library], stdin=subprocess.DEVNULL, capture_output=True,
                                  timeout=300)
            self.assertEqual(made.returncode, 0, made.stderr)
            pages = sorted(os.path.join(folder, "index.html") for folder, _, files in os.walk(library)
                           if "index.html" in files)
            self.assertGreaterEqual(len(pages), 10)
            # One frame of the mini-browser's size for each page; each reports its widths when loaded.
            frames = "".join('<iframe src="file://%s" width="300" height="400" onload="measure(this, %d)"></iframe>'
                             % (html.escape(page), at) for at, page in enumerate(pages))
            wrapper = os.path.join(work, "measure.html")
            with open(wrapper, "w", encoding="utf-8") as file:
                file.write('<!DOCTYPE html><html><body><pre id="out"></pre><script>'
                           'function measure(frame, at) { var page = frame.contentDocument.documentElement;'
                           ' document.getElementById("out").textContent += at + " " + page.scrollWidth + " "'
                           ' + page.clientWidth + "\\n"; }</script>%s</body></html>' % frames)
            dump = subprocess.run(chromium_command(os.path.join(work, "profile")) +
                                  ["--virtual-time-budget=10000", "--dump-dom", "file://" + wrapper],
                                  stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120).stdout
            report = re.search(r'<pre id="out">(.*?)</pre>', dump, re.DOTALL)
            measured = {int(at): (int(scroll), int(client))
                        for at, scroll, client in re.findall(r"(\d+) (\d+) (\d+)", report.group(1) if report else "")}
            self.assertEqual(sorted(measured), list(range(len(pages))), "every page was rendered")
            for at, page in enumerate(pages):
                scroll, client = measured[at]
                with self.subTest(page=os.path.relpath(page, library)):
                    self.assertGreater(client, 0)
                    self.assertLessEqual(scroll, client, "the page is wider than the mini-browser")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
