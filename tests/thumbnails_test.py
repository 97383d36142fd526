#!/usr/bin/env python3
"""The library page's small covers, made through GDI+ by the page maker's own code under Wine (the
test program thumbnail_probe.exe): a small JPEG of each kind of picture, never larger than the
picture; none for a picture that claims more pixels than the bound, nor for one that cannot be
decoded; none at all, and no failure, where GDI+ cannot be loaded; and only calls that Windows XP's
GDI+ 1.0 has. Then the page maker itself over a library: its small covers made, shown at their
size, and removed; and none, with the library page all the same, without GDI+.

Usage: thumbnails_test.py SOURCE_DIR BUILD_DIR"""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

SOURCE_DIR, BUILD_DIR = sys.argv[1:3]
WINE_RUN = os.path.join(SOURCE_DIR, "scripts", "wine-run")
PROBE = os.path.join(BUILD_DIR, "bin", "thumbnail_probe.exe")
PAGE_MAKER = os.path.join(BUILD_DIR, "bin", "tessaline-pages.exe")
FIXTURES = os.path.join(BUILD_DIR, "fixtures", "audio")
NO_GDIPLUS = {"TESSALINE_WINEDLLOVERRIDES": "gdiplus=d"}

# GDI+ 1.0's flat functions that the thumbnails take, as Windows XP's gdiplus.dll exports them.
XP_GDIPLUS = {
    "GdiplusStartup", "GdiplusShutdown", "GdipCreateBitmapFromStream", "GdipGetImageWidth",
    "GdipGetImageHeight", "GdipCreateBitmapFromScan0", "GdipGetImageGraphicsContext",
    "GdipSetInterpolationMode", "GdipSetPixelOffsetMode", "GdipGraphicsClear", "GdipDrawImageRectI",
    "GdipDeleteGraphics", "GdipSaveImageToStream", "GdipDisposeImage",
}


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def png(width, height, body=None):
    """A PNG of WIDTH by HEIGHT grey pixels, or with BODY as its compressed image data."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    if body is None:
        body = zlib.compress(b"".join(b"\0" + b"\x80" * width for _ in range(height)))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)) +
            chunk(b"IDAT", body) + chunk(b"IEND", b""))


def jpeg(path, width, height):
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    "testsrc=size=%dx%d" % (width, height), "-frames:v", "1", path], check=True)


class Thumbnails(unittest.TestCase):
    def probe(self, picture, side=96, environment=None):
        """The probe's status, the thumbnail's size as it says it and the thumbnail's bytes."""
        out = picture + ".thumb.jpg"
        run = subprocess.run([WINE_RUN, PROBE, "make", windows_path(picture), windows_path(out), str(side)],
                             stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120,
                             env=dict(os.environ, **(environment or {})))
        made = None
        if os.path.exists(out):
            with open(out, "rb") as file:
                made = file.read()
        size = tuple(int(value) for value in run.stdout.split()) if run.returncode == 0 else None
        return run.returncode, size, made

    def test_each_kind_of_picture_gives_a_small_jpeg_never_larger_than_itself(self):
        with tempfile.TemporaryDirectory() as work:
            pictures = {"wide.jpg": (1200, 800, (96, 64)), "tall.jpg": (500, 1000, (48, 96)),
                        "small.jpg": (40, 30, (40, 30)), "grey.png": (300, 500, (58, 96))}
            for name, (width, height, _) in pictures.items():
                path = os.path.join(work, name)
                if name.endswith(".png"):
                    with open(path, "wb") as file:
                        file.write(png(width, height))
                else:
                    jpeg(path, width, height)
            for name, (_, _, wanted) in pictures.items():
                with self.subTest(picture=name):
                    status, size, made = self.probe(os.path.join(work, name))
                    self.assertEqual(status, 0)
                    self.assertEqual(size, wanted)
                    self.assertEqual(made[:3], b"\xff\xd8\xff", "a JPEG")
                    self.assertLess(len(made), 16 * 1024, "a few KB")
                    # The JPEG's own frame header says the size that the probe said.
                    frame = made.find(b"\xff\xc0")
                    self.assertGreater(frame, 0)
                    self.assertEqual(struct.unpack(">HH", made[frame + 5:frame + 9]), (wanted[1], wanted[0]))

    def test_no_thumbnail_of_a_picture_past_the_bound_or_one_that_cannot_be_decoded(self):
        with tempfile.TemporaryDirectory() as work:
            cases = {
                # A small file that claims 400 million pixels: refused by its header, never decoded.
                "huge.png": png(20000, 20000, zlib.compress(b"\0" * 1000)),
                "broken.png": png(64, 64, b"not zlib at all"),
                "truncated.jpg": None,
            }
            jpeg(os.path.join(work, "whole.jpg"), 320, 240)
            with open(os.path.join(work, "whole.jpg"), "rb") as file:
                cases["truncated.jpg"] = file.read()[:200]
            for name, data in cases.items():
                path = os.path.join(work, name)
                with open(path, "wb") as file:
                    file.write(data)
                with self.subTest(picture=name):
                    status, _, made = self.probe(path)
                    self.assertEqual(status, 1)
                    self.assertIsNone(made)

    def test_without_gdiplus_no_thumbnail_is_made_and_nothing_fails(self):
        with tempfile.TemporaryDirectory() as work:
            path = os.path.join(work, "cover.jpg")
            jpeg(path, 200, 200)
            status, _, made = self.probe(path, environment={"TESSALINE_WINEDLLOVERRIDES": "gdiplus=d"})
            self.assertEqual(status, 3, "GDI+ could not be had")
            self.assertIsNone(made)

    def test_every_gdiplus_call_is_one_that_windows_xp_has(self):
        run = subprocess.run([WINE_RUN, PROBE, "functions"], stdin=subprocess.DEVNULL, capture_output=True,
                             text=True, timeout=120)
        self.assertEqual(run.returncode, 0)
        functions = set(run.stdout.split())
        self.assertTrue(functions)
        self.assertLessEqual(functions, XP_GDIPLUS)


def jpeg_size(data):
    """A baseline JPEG's width and height, from its frame header."""
    frame = data.find(b"\xff\xc0")
    height, width = struct.unpack(">HH", data[frame + 5:frame + 9])
    return width, height


class PageMakersSmallCovers(unittest.TestCase):
    def make_pages(self, library, *arguments, environment=None):
        run = subprocess.run([WINE_RUN, PAGE_MAKER] + list(arguments) + [windows_path(library)],
                             stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=300,
                             env=dict(os.environ, **(environment or {})))
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        return run.stdout

    def test_made_shown_at_their_size_and_removed_and_none_without_gdiplus(self):
        with tempfile.TemporaryDirectory() as work:
            library = os.path.join(work, "Music")
            shutil.copytree(FIXTURES, library)
            small_covers = os.path.join(library, "tessaline-thumbnails")
            library_page = os.path.join(library, "tessaline-library.html")

            said = self.make_pages(library, environment=NO_GDIPLUS)
            self.assertIn("library page written", said)
            self.assertFalse(os.path.exists(small_covers))
            with open(library_page, encoding="utf-8") as file:
                self.assertNotIn("<img", file.read())

            said = self.make_pages(library)
            self.assertIn("library page updated", said)
            names = sorted(os.listdir(small_covers))
            self.assertGreaterEqual(len(names), 3, "the folder images and the embedded covers")
            with open(library_page, encoding="utf-8") as file:
                page = file.read()
            for name in names:
                with self.subTest(small_cover=name):
                    match = re.fullmatch(r"[0-9a-f]{16}-(\d+)x(\d+)\.jpg", name)
                    self.assertIsNotNone(match)
                    with open(os.path.join(small_covers, name), "rb") as file:
                        data = file.read()
                    self.assertEqual(data[:3], b"\xff\xd8\xff")
                    self.assertLess(len(data), 16 * 1024)
                    width, height = jpeg_size(data)
                    self.assertEqual((width, height), (int(match.group(1)), int(match.group(2))))
                    self.assertLessEqual(max(width, height), 96)
                    self.assertIn('<img class="cover" src="tessaline-thumbnails/%s" width="%d" height="%d" alt=""'
                                  ' loading="lazy">'
                                  % (name, (width + 1) // 2, (height + 1) // 2), page)

            self.assertIn("library page up to date", self.make_pages(library))
            self.assertEqual(sorted(os.listdir(small_covers)), names)
            self.assertIn("library page removed", self.make_pages(library, "--remove"))
            self.assertFalse(os.path.exists(small_covers))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
