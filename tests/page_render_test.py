#!/usr/bin/env python3
"""The pages that the page maker writes, as a real browser engine renders them from a window as
small as the mini-browser's to a wide one: none scrolls sideways, long words and all; on a wide
window the page is a centred column of a readable width and the cover grows. Debian's chromium
stands in for the mini-browser's old engine, which is not to be had here; the page keeps what that
engine needs outside its @media block, which the unit tests of the page's text hold.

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


# The widths at which a page must read well: the narrowest mini-browser, its usual width, a small
# window and a wide one.
WIDTHS = (250, 300, 640, 1280)


class Render(unittest.TestCase):
    def test_every_page_reads_well_from_the_mini_browser_to_a_wide_window(self):
        with tempfile.TemporaryDirectory() as work:
            library = os.path.join(work, "Music")
            shutil.copytree(FIXTURES, library)
            made = subprocess.run([WINE_RUN, PAGE_MAKER, library], stdin=subprocess.DEVNULL, capture_output=True,
                                  timeout=300)
            self.assertEqual(made.returncode, 0, made.stderr)
            # A look of the user's own at the library's folder: every page takes it.
            with open(os.path.join(library, "tessaline.css"), "w") as sheet:
                sheet.write("body { background: rgb(1, 2, 3); }\n")
            pages = sorted(os.path.join(folder, "index.html") for folder, _, files in os.walk(library)
                           if "index.html" in files)
            pages.append(os.path.join(library, "tessaline-library.html"))
            self.assertGreaterEqual(len(pages), 10)
            # One frame for each page at each width; each reports, once loaded, its widths, where its
            # column stands and how wide its cover is drawn.
            frames = "".join('<iframe src="file://%s" width="%d" height="400" onload="measure(this, %d, %d)"></iframe>'
                             % (html.escape(page), width, at, width)
                             for at, page in enumerate(pages) for width in WIDTHS)
            wrapper = os.path.join(work, "measure.html")
            with open(wrapper, "w", encoding="utf-8") as file:
                file.write('<!DOCTYPE html><html><body><pre id="out"></pre><script>'
                           'function measure(frame, at, width) { var page = frame.contentDocument.documentElement;'
                           ' var column = frame.contentDocument.querySelector("div.album, div.library")'
                           '.getBoundingClientRect();'
                           ' var cover = frame.contentDocument.querySelector("p.cover img");'
                           ' document.getElementById("out").textContent += [at, width, page.scrollWidth,'
                           ' page.clientWidth, Math.round(column.left), Math.round(column.right),'
                           ' cover ? cover.width : 0, cover ? cover.naturalWidth : 0,'
                           ' getComputedStyle(frame.contentDocument.body).backgroundColor.replace(/ /g, "")]'
                           '.join(" ") + "\\n"; }'
                           '</script>%s</body></html>' % frames)
            dump = subprocess.run(chromium_command(os.path.join(work, "profile")) +
                                  ["--virtual-time-budget=20000", "--dump-dom", "file://" + wrapper],
                                  stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=180).stdout
            report = re.search(r'<pre id="out">(.*?)</pre>', dump, re.DOTALL)
            measured = {(int(row[0]), int(row[1])): [int(value) for value in row[2:-1]] + [row[-1]]
                        for row in re.findall(r"^(\d+)" + r" (-?\d+)" * 7 + r" (\S+)$",
                                              report.group(1) if report else "", re.MULTILINE)}
            self.assertEqual(sorted(measured), [(at, width) for at in range(len(pages)) for width in WIDTHS],
                             "every page was rendered at every width")
            covers_grew = 0
            for at, page in enumerate(pages):
                for width in WIDTHS:
                    scroll, client, left, right, cover, natural, background = measured[(at, width)]
                    with self.subTest(page=os.path.relpath(page, library), width=width):
                        self.assertGreater(client, 0)
                        self.assertLessEqual(scroll, client, "the page is wider than its window")
                        self.assertEqual(background, "rgb(1,2,3)", "the user's own style sheet")
                        if width >= 1280:
                            # A column of a readable width, centred: its margins differ by a pixel at most.
                            self.assertLessEqual(right - left, 720)
                            self.assertLessEqual(abs(left - (client - right)), 1)
                        if width <= 300:
                            self.assertLessEqual(cover, 128)
                        elif width >= 640 and natural > 128:
                            self.assertGreater(cover, 128, "the cover grows where there is room")
                            covers_grew += 1
            self.assertGreater(covers_grew, 0, "a fixture has a cover larger than the narrow one")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
