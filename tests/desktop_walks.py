#!/usr/bin/env python3
"""The installer, the settings dialog, the stand-in player and the page maker's window used as a
person uses them: Xvfb on a display of the walk's own, Wine's X11 driver in a Wine virtual desktop of its own, real keys and
clicks from xdotool, and a bounded wait for every window, found by its title.

Usage: desktop_walks.py SOURCE_DIR BUILD_DIR RELEASE_DIR VERSION WALK
WALK is Installer, InstallerOffersThePageMaker, SettingsDialog, StandInPlayer or PagesWindow."""

import getpass
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

# The tests' own reference, read without leaving compiled files in the checkout.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "reference"))
from plugin_contract import (  # noqa: E402
    MINI_BROWSER_TITLE, PLUGIN_TITLE, SETTINGS_SECTION, UNINSTALL_KEY, stored_switches)

SOURCE_DIR, BUILD_DIR, RELEASE_DIR, VERSION = sys.argv[1:5]
WINE_RUN = os.path.join(SOURCE_DIR, "scripts", "wine-run")
WAIT_SECONDS = 60
OTHER_SECTION = "[Other Plug-in]\r\nvolume=7\r\n"


def windows_path(path):
    """The path as Wine's programs see it, on its drive Z:."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Desktop:
    """An X server, a Wine prefix with the X11 driver, and the Wine virtual desktops on them."""

    def __init__(self, work):
        self.work = work
        for tool in ["Xvfb", "xdotool"]:
            if shutil.which(tool) is None:
                raise AssertionError("%s is not installed: the desktop walks need it (scripts/setup installs it)" % tool)
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        display = self.xvfb.stdout.readline().decode().strip()
        if not display:
            raise AssertionError("Xvfb did not start: the desktop walks need an X server of their own")
        self.env = dict(os.environ, DISPLAY=":" + display, TESSALINE_WINE_GRAPHICS="x11",
                        TESSALINE_WINEPREFIX=os.path.join(BUILD_DIR, "wineprefix-walks"))
        # The prefix and its server are made before any walk, with no output of ours to hold.
        self.run_quietly([WINE_RUN])
        self.programs = []

    def close(self):
        for program in self.programs:
            if program.poll() is None:
                program.kill()
        self.run_quietly([WINE_RUN, "--stop"])
        self.xvfb.terminate()
        self.xvfb.wait()

    def run_quietly(self, command, **options):
        return subprocess.run(command, env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=WAIT_SECONDS * 3, **options)

    def start(self, name, program, *arguments):
        """Starts a Windows program in a virtual desktop of its own; its output goes to NAME.log."""
        log = open(os.path.join(self.work, name + ".log"), "wb")
        started = subprocess.Popen([WINE_RUN, "explorer", "/desktop=%s,1024x768" % name, program, *arguments],
                                   env=self.env, stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        self.programs.append(started)
        return started

    def log(self, name):
        with open(os.path.join(self.work, name + ".log"), "rb") as log:
            return log.read().decode("cp1252", "replace").replace("\r", "").splitlines()

    def xdotool(self, *arguments):
        return subprocess.run(["xdotool", *arguments], env=self.env, capture_output=True, text=True,
                              timeout=WAIT_SECONDS).stdout.split()

    def windows(self, title):
        """The X windows whose title is exactly TITLE."""
        return self.xdotool("search", "--name", "^%s$" % re.escape(title))

    def wait_for(self, what, seconds=WAIT_SECONDS):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            found = what()
            if found:
                return found
            time.sleep(0.25)
        raise AssertionError("waited %d s in vain" % seconds)

    def window(self, title):
        found = self.wait_for(lambda: self.windows(title))[-1]
        time.sleep(0.5)  # a window that has just appeared may not take input yet
        return found

    def close_with(self, window, title, button):
        """Clicks BUTTON until the window titled TITLE is gone: a page that is still working has
        its button disabled."""
        def clicked_away():
            self.click(window, *button)
            return not self.windows(title) or (time.sleep(1) and False)
        self.wait_for(clicked_away)

    def click(self, window, x, y):
        """A click at (x, y) in the window's own coordinates."""
        self.xdotool("mousemove", "--window", window, str(x), str(y), "click", "1")
        time.sleep(0.3)

    def keys(self, *keys):
        self.xdotool("key", "--delay", "150", *keys)
        time.sleep(0.3)

    def width(self, window):
        geometry = self.xdotool("getwindowgeometry", window)
        return int(geometry[geometry.index("Geometry:") + 1].split("x")[0])

    def type(self, text):
        self.xdotool("type", "--delay", "30", text)

    def registry_text(self, key, name):
        result = subprocess.run([WINE_RUN, "reg", "query", key, "/v", name], env=self.env, stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, timeout=WAIT_SECONDS)
        found = re.search(r"REG_SZ\s+(.*)", result.stdout.replace("\r", ""))
        return found.group(1).strip() if found else None


# Where the controls are, in each window's own coordinates: the close box at the top right of a
# caption, the caption itself, and the buttons and the folder field of the installer's pages.
def close_box(width):
    return width - 11, 12


CAPTION = (100, 8)
BROWSE_TITLE = "Browse for Folder"
INSTALLER_BUTTON = (364, 359)  # Install, then Close; Uninstall, then Close
INSTALLER_FOLDER_FIELD = (200, 242)
INSTALLER_BROWSE = (412, 242)


# The folders that the page maker records, in the walks' prefix, for Wine's user.
REMEMBERED_FOLDERS = os.path.join(BUILD_DIR, "wineprefix-walks", "drive_c", "users", getpass.getuser(), "AppData",
                                  "Roaming", PLUGIN_TITLE, "pages-folders.txt")
START_MENU_ENTRY = os.path.join(BUILD_DIR, "wineprefix-walks", "drive_c", "ProgramData", "Microsoft", "Windows",
                                "Start Menu", "Programs", PLUGIN_TITLE, "Make album pages.lnk")
# The same as Wine's programs reach it: the shell resolves a shortcut by its C: path, not by Z:.
START_MENU_ENTRY_IN_WINE = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\%s\\Make album pages.lnk" % PLUGIN_TITLE


def recorded_folders():
    if not os.path.exists(REMEMBERED_FOLDERS):
        return None
    with open(REMEMBERED_FOLDERS, encoding="utf-16") as remembered:
        return [line for line in remembered.read().splitlines() if line]


def shortened(folder):
    """FOLDER as the uninstaller's question names it: a path of over 60 characters keeps its first 24
    and its last 33, "..." between them."""
    return folder if len(folder) <= 60 else folder[:24] + "..." + folder[-33:]


def write_record(folders):
    os.makedirs(os.path.dirname(REMEMBERED_FOLDERS), exist_ok=True)
    with open(REMEMBERED_FOLDERS, "w", encoding="utf-16-le", newline="") as record:
        record.write("\ufeff" + "".join(folder + "\r\n" for folder in folders))


class Walk(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="walk-", dir=BUILD_DIR)
        self.desktop = Desktop(self.work)
        # Each walk starts from a user for whom the page maker remembers nothing.
        if os.path.exists(REMEMBERED_FOLDERS):
            os.remove(REMEMBERED_FOLDERS)
        self.plugins = os.path.join(self.work, "Player", "Plugins")
        os.makedirs(self.plugins)
        shutil.copy(os.path.join(BUILD_DIR, "bin", "gen_tessaline.dll"), self.plugins)

    def tearDown(self):
        self.desktop.close()
        shutil.rmtree(self.work, ignore_errors=True)

    def settings(self):
        path = os.path.join(self.plugins, "plugin.ini")
        return open(path, "rb").read().decode() if os.path.exists(path) else ""

    def play(self, name, *options):
        folder = os.path.join(SOURCE_DIR, "examples", "library", "Cobalt Harbour - Tidewater")
        return self.desktop.start(name, os.path.join(BUILD_DIR, "bin", "tessaline-player.exe"), *options,
                                  windows_path(os.path.join(self.plugins, "gen_tessaline.dll")), windows_path(folder))

    def test_Installer(self):
        desktop = self.desktop
        player = os.path.join(self.work, "Fake Player")
        os.makedirs(os.path.join(player, "Plugins"))
        os.makedirs(os.path.join(self.work, "not the player"))
        with open(os.path.join(player, "Plugins", "plugin.ini"), "wb") as ini:
            ini.write((OTHER_SECTION + SETTINGS_SECTION + "EnablePlugIn=0\r\n").encode())
        title = "%s %s Setup" % (PLUGIN_TITLE, VERSION)
        desktop.start("installer", os.path.join(RELEASE_DIR, "gen_tessaline-%s-setup.exe" % VERSION))
        setup = desktop.window(title + " ")  # the wizard's caption ends in a blank; its message boxes' do not

        # A folder without Plugins, typed in: Install is refused with a message.
        desktop.click(setup, *INSTALLER_FOLDER_FIELD)
        desktop.keys("End", "shift+Home")
        desktop.type(windows_path(os.path.join(self.work, "not the player")))
        desktop.keys("Return")
        desktop.window(title)
        desktop.keys("Return")
        self.assertFalse(os.path.exists(os.path.join(self.work, "not the player", "Plugins")))

        # The right folder, then Browse... and OK: the folder stays as it is, and Install works.
        desktop.click(setup, *INSTALLER_FOLDER_FIELD)
        desktop.keys("End", "shift+Home")
        desktop.type(windows_path(player))
        desktop.click(setup, *INSTALLER_BROWSE)
        desktop.window("Browse for Folder")
        desktop.keys("Return")
        desktop.wait_for(lambda: not desktop.windows("Browse for Folder"), 10)
        desktop.click(setup, *INSTALLER_BUTTON)
        dll = os.path.join(player, "Plugins", "gen_tessaline.dll")
        desktop.wait_for(lambda: os.path.exists(dll))
        desktop.close_with(setup, title + " ", INSTALLER_BUTTON)

        # The registered uninstall command, as the list of installed programs runs it.
        command = desktop.registry_text(UNINSTALL_KEY, "UninstallString")
        self.assertIsNotNone(command)
        program, arguments = re.fullmatch(r'"([^"]+)"\s*(.*)', command).groups()
        desktop.start("uninstaller", program, arguments)
        uninstall = desktop.window("%s %s Uninstall " % (PLUGIN_TITLE, VERSION))
        desktop.click(uninstall, *INSTALLER_BUTTON)
        desktop.wait_for(lambda: not os.path.exists(dll))
        desktop.close_with(uninstall, "%s %s Uninstall " % (PLUGIN_TITLE, VERSION), INSTALLER_BUTTON)
        self.assertIsNone(desktop.registry_text(UNINSTALL_KEY, "UninstallString"))
        settings = open(os.path.join(player, "Plugins", "plugin.ini"), "rb").read().decode()
        self.assertIn(OTHER_SECTION, settings)
        self.assertNotIn(PLUGIN_TITLE, settings)

    def install_by_hand(self, player):
        """Runs the installer into PLAYER with the keyboard and the mouse, up to its finish page."""
        desktop = self.desktop
        title = "%s %s Setup" % (PLUGIN_TITLE, VERSION)
        desktop.start("installer", os.path.join(RELEASE_DIR, "gen_tessaline-%s-setup.exe" % VERSION))
        setup = desktop.window(title + " ")
        desktop.click(setup, *INSTALLER_FOLDER_FIELD)
        desktop.keys("End", "shift+Home")
        desktop.type(windows_path(player))
        desktop.click(setup, *INSTALLER_BUTTON)
        desktop.wait_for(lambda: os.path.exists(os.path.join(player, "Plugins", "tessaline-pages.exe")))
        time.sleep(2)  # the files page goes on to the finish page by itself
        return setup, title + " "

    def helper_text(self, desktop_name, name, *arguments):
        """What the walk's helper, started on the desktop DESKTOP_NAME with ARGUMENTS and the path of
        a file NAME in the walk's folder after them, writes to that file."""
        helper = windows_path(os.path.join(BUILD_DIR, "bin", "walk_helper.exe"))
        copy = os.path.join(self.work, name)
        self.desktop.start(desktop_name, helper, *arguments, windows_path(copy))
        self.desktop.wait_for(lambda: os.path.exists(copy), 20)
        time.sleep(0.5)
        with open(copy, "rb") as copied_file:
            return copied_file.read().decode("utf-8")

    def controls(self, desktop_name, title):
        """The controls of the window TITLE on the desktop DESKTOP_NAME, in their order: (class,
        enabled, text) each."""
        self.helper_calls = getattr(self, "helper_calls", 0) + 1
        listing = self.helper_text(desktop_name, "controls-%d.txt" % self.helper_calls, "controls", title)
        return [(kind, enabled == "1", text) for kind, enabled, text in
                (record.split("\t", 2) for record in listing.split("\x1e") if record)]

    def uninstall_by_hand(self, answer, named=None):
        """The registered uninstall, its question about the pages answered with ANSWER ("y" or "n"), or
        checked not to come with None; NAMED, where given, the lines that the question names the
        recorded folders in, as the question's text is read from its window."""
        desktop = self.desktop
        command = desktop.registry_text(UNINSTALL_KEY, "UninstallString")
        program, arguments = re.fullmatch(r'"([^"]+)"\s*(.*)', command).groups()
        desktop.start("uninstaller", program, arguments)
        title = "%s %s Uninstall" % (PLUGIN_TITLE, VERSION)
        uninstall = desktop.window(title + " ")
        desktop.click(uninstall, *INSTALLER_BUTTON)
        if answer is not None:
            desktop.window(title)
            if named is not None:
                question = "".join(text + "\n" for kind, _, text in self.controls("uninstaller", title)
                                   if kind.lower() == "static" and text).replace("\r\n", "\n")
                self.assertIn("Also remove the album pages, and the pages of whole libraries, that the page maker "
                              "made in %s?\n\n%s\n\nPages of yours" % (
                    "this folder" if len(named) == 1 else "these folders", "\n".join(named)), question)
                desktop.window(title)
            desktop.keys("alt+" + answer)
            desktop.wait_for(lambda: not desktop.windows(title))
        desktop.wait_for(lambda: desktop.registry_text(UNINSTALL_KEY, "UninstallString") is None)
        if answer is None:
            self.assertFalse(desktop.windows(title), "no question where the record names no folder")
        desktop.close_with(uninstall, title + " ", INSTALLER_BUTTON)

    def test_InstallerOffersThePageMaker(self):
        desktop = self.desktop
        player = os.path.join(self.work, "Fake Player")
        os.makedirs(os.path.join(player, "Plugins"))
        music = os.path.join(self.work, "Music")
        shutil.copytree(os.path.join(BUILD_DIR, "fixtures", "audio", "Various"), os.path.join(music, "Various"))
        page = os.path.join(music, "Various", "index.html")
        title = "Make album pages"

        # The finish page's check box starts the page maker's window, as the desktop's user, in
        # front and with the focus: the keyboard works before any click.
        setup, setup_title = self.install_by_hand(player)
        desktop.keys("alt+m", "Return")
        desktop.window(title)
        desktop.wait_for(lambda: not desktop.windows(setup_title), 20)
        desktop.keys("alt+u", "End", "shift+Home")
        desktop.type(windows_path(music))
        desktop.keys("Return")
        desktop.wait_for(lambda: os.path.exists(page))
        time.sleep(1)
        desktop.keys("Escape")
        desktop.wait_for(lambda: not desktop.windows(title), 20)
        self.assertEqual(recorded_folders(), [windows_path(music)])

        # So does the Start menu entry.
        desktop.start("start-menu", "start", START_MENU_ENTRY_IN_WINE)
        desktop.window(title)
        desktop.keys("Escape")
        desktop.wait_for(lambda: not desktop.windows(title), 20)

        # The uninstall asks about the pages: No keeps them, and the record of them, for a later
        # uninstall.
        self.uninstall_by_hand("n", named=[shortened(windows_path(music))])
        self.assertTrue(os.path.exists(page))
        for program in ["tessaline-pages.exe", "tessaline-pages-window.exe"]:
            self.assertFalse(os.path.exists(os.path.join(player, "Plugins", program)), program)
        self.assertFalse(os.path.exists(START_MENU_ENTRY))
        self.assertEqual(recorded_folders(), [windows_path(music)])

        # Yes removes the page maker's own pages; a recorded folder that is not there now (a drive
        # that is not plugged in) stays in the record, and the rest of it goes.
        # The question names three folders at most, a long one shortened to fit, and counts the rest.
        gone = windows_path(os.path.join(self.work, "Unplugged Drive"))
        far = "Z:\\Archive\\" + "\\".join("Folder %02d" % n for n in range(8))
        others = ["Z:\\Elsewhere %d" % n for n in range(2)]
        write_record([windows_path(music), far, gone] + others)
        self.assertGreater(len(far), 60)
        setup, setup_title = self.install_by_hand(player)
        desktop.keys("Return")  # Finish, with the box left clear: no window
        desktop.wait_for(lambda: not desktop.windows(setup_title), 20)
        time.sleep(2)
        self.assertFalse(desktop.windows(title))
        self.uninstall_by_hand("y", named=[shortened(folder) for folder in [windows_path(music), far, gone]] +
                               ["and 2 more"])
        self.assertFalse(os.path.exists(page))
        self.assertEqual(recorded_folders(), [far, gone] + others)

        # Where the record names no folder (all that Remove my pages leaves), there is no question.
        write_record([])
        setup, setup_title = self.install_by_hand(player)
        desktop.keys("Return")
        desktop.wait_for(lambda: not desktop.windows(setup_title), 20)
        self.uninstall_by_hand(None)

    def test_SettingsDialog(self):
        desktop = self.desktop
        run = self.play("dialog-ok", "--config", "--entries", "1", "--seconds-per-entry", "0.5")
        dialog = desktop.window(PLUGIN_TITLE)
        desktop.click(dialog, *CAPTION)
        # Focus starts on "Enable plug-in". Tab: the start-up box, checked with Space; Tab: the album
        # pages box, unchecked with Space; five more Tabs pass OK, Cancel, Apply and the home page
        # button back to "Enable plug-in", unchecked with Space; Enter is OK.
        desktop.keys("Tab", "space", "Tab", "space", "Tab", "Tab", "Tab", "Tab", "Tab", "space", "Return")
        run.wait(WAIT_SECONDS)
        self.assertEqual(self.settings(), stored_switches(0, 1, 0))

        # Escape is Cancel: the box checked with Space is not stored.
        run = self.play("dialog-cancel", "--config", "--entries", "1", "--seconds-per-entry", "0.5")
        dialog = desktop.window(PLUGIN_TITLE)
        desktop.click(dialog, *CAPTION)
        desktop.keys("space", "Escape")
        run.wait(WAIT_SECONDS)
        self.assertEqual(self.settings(), stored_switches(0, 1, 0))

    def test_StandInPlayer(self):
        desktop = self.desktop
        run = self.play("player", "--entries", "1", "--seconds-per-entry", "120")
        shows = lambda: [line for line in desktop.log("player") if line.startswith("show ")]
        desktop.wait_for(shows)
        browser = desktop.window(MINI_BROWSER_TITLE)
        desktop.click(browser, *close_box(520))
        desktop.wait_for(lambda: "mini-browser hidden" in desktop.log("player"), 10)

        # View > Mini-browser from the keyboard brings it back, and the page is shown again.
        main = desktop.window("01 Low Tide.FLAC - Stand-in player")
        desktop.click(main, *CAPTION)
        desktop.keys("alt+v", "m")
        desktop.wait_for(lambda: len(shows()) == 2, 10)
        log = desktop.log("player")
        self.assertLess(log.index("mini-browser hidden"), log.index("mini-browser shown"))
        self.assertEqual(shows()[0], shows()[1])

        # Closing the player's window ends the run.
        desktop.click(main, *close_box(520))
        run.wait(WAIT_SECONDS)
        self.assertEqual(desktop.log("player")[-2:], ["quit", "unload"])

    def test_PagesWindow(self):
        desktop = self.desktop
        music = os.path.join(self.work, "Music")
        shutil.copytree(os.path.join(BUILD_DIR, "fixtures", "audio"), music)
        pages = lambda: sorted(folder for folder, _, files in os.walk(music) if "index.html" in files)
        title = "Make album pages"

        # A double click on the console program: a console of its own, and the window program that
        # it starts comes up in front, with the focus, so the keyboard alone works from the start:
        # the folder field by its mnemonic, the folder pasted as Explorer's "Copy as path" gives it
        # (in quotes), Enter for Make pages.
        program = windows_path(os.path.join(BUILD_DIR, "bin", "tessaline-pages.exe"))
        desktop.start("pages", "cmd", "/c", "start", "", program)
        window = desktop.window(title)
        desktop.keys("alt+u", "End", "shift+Home")
        desktop.type(' "%s" ' % windows_path(music))
        desktop.keys("Return")
        desktop.wait_for(lambda: len(pages()) == 13)
        self.assertFalse(os.path.exists(os.path.join(music, "Only Notes", "index.html")))
        desktop.wait_for(lambda: recorded_folders() == [windows_path(music)])
        # The field shows the folder as the run took it, without the quotes; the counts name the
        # library page, with its small covers beside it.
        desktop.wait_for(lambda: any(text.endswith("; library page written")
                                     for _, _, text in self.controls("pages", title)), 20)
        field = [text for kind, _, text in self.controls("pages", title) if kind.lower() == "edit"]
        self.assertEqual(field, [windows_path(music)])
        library_page = os.path.join(music, "tessaline-library.html")
        small_covers = os.path.join(music, "tessaline-thumbnails")
        self.assertTrue(os.path.isfile(library_page))
        self.assertTrue(os.listdir(small_covers))

        # After a run the focus is on Make pages: Enter makes pages again.
        os.remove(os.path.join(music, "Every Format", "index.html"))
        desktop.keys("Return")
        desktop.wait_for(lambda: len(pages()) == 13)

        # After Browse..., Enter is Make pages, not Browse... again: the default button's frame
        # follows the focus.
        os.remove(os.path.join(music, "Various", "index.html"))
        desktop.keys("alt+b")
        desktop.window(BROWSE_TITLE)
        desktop.keys("Escape")
        desktop.wait_for(lambda: not desktop.windows(BROWSE_TITLE), 20)
        desktop.keys("Return")
        desktop.wait_for(lambda: len(pages()) == 13)
        self.assertFalse(desktop.windows(BROWSE_TITLE))

        # The window can be resized, from the keyboard as with the mouse: its system menu's Size.
        width = desktop.width(window)
        desktop.keys("alt+space", "s", *(["Right"] * 20), "Return")
        desktop.wait_for(lambda: desktop.width(window) > width, 10)

        # A folder that fails (its page held open by another program while it is to be updated) is
        # listed; its line is copied with Ctrl+C from the list, reached by its mnemonic.
        helper = windows_path(os.path.join(BUILD_DIR, "bin", "walk_helper.exe"))
        various = os.path.join(music, "Various")
        os.utime(os.path.join(various, "1.mp3"))
        held_until = time.monotonic() + 10
        desktop.start("pages", helper, "hold", windows_path(os.path.join(various, "index.html")), "9")
        time.sleep(3)
        desktop.keys("alt+m")
        time.sleep(3)
        desktop.keys("alt+f", "ctrl+a", "ctrl+c")
        copied = self.helper_text("pages", "copied.txt", "clipboard")
        self.assertTrue(copied.startswith(windows_path(various) + ": "), copied)
        self.assertTrue(copied.endswith("\r\n"), copied)
        time.sleep(max(0, held_until - time.monotonic()))  # the hold has ended

        # Remove this program's pages: only ours go; the user's page and an edited one stay, and
        # are listed with their reasons, copied as the failures are.
        with open(os.path.join(music, "Untagged", "index.html"), "wb") as mine:
            mine.write(b"<html>mine</html>")
        with open(os.path.join(music, "Various", "index.html"), "ab") as edited:
            edited.write(b"<p>my note</p>\r\n")
        # It asks first, No being the default: Enter keeps the pages, Yes removes them.
        question = "Remove this program's pages"
        desktop.keys("alt+r")
        desktop.window(question)
        desktop.keys("Return")
        desktop.wait_for(lambda: not desktop.windows(question))
        time.sleep(1)
        self.assertEqual(len(pages()), 13, "No keeps the pages")
        desktop.keys("alt+r")
        desktop.window(question)
        asked = " ".join(text for _, _, text in self.controls("pages", question))
        self.assertIn("Remove the album pages, and the page of the whole library with its small covers, that this "
                      "program made", asked)
        desktop.keys("y")
        kept = [os.path.join(music, "Untagged"), os.path.join(music, "Various")]
        desktop.wait_for(lambda: pages() == kept)
        time.sleep(1)
        desktop.keys("alt+f", "ctrl+a", "ctrl+c")
        copied = self.helper_text("pages", "kept.txt", "clipboard")
        self.assertEqual(copied, windows_path(kept[0]) + ": kept, a page that this program did not make\r\n" +
                         windows_path(kept[1]) + ": kept, a page of ours edited since\r\n")
        desktop.wait_for(lambda: recorded_folders() == [], 10)  # a removal that ended well
        self.assertFalse(os.path.exists(library_page))
        self.assertFalse(os.path.exists(small_covers))
        done = [text for kind, _, text in self.controls("pages", title) if text.startswith("Done: ")]
        self.assertEqual(len(done), 1)

        # Cancel in the middle of a larger library: what was made is whole, the rest untouched.
        larger = os.path.join(self.work, "Larger")
        source = os.path.join(music, "Every Format", "01 mp3.mp3")
        ALBUMS = 3000  # some seconds of work, with a run of hundreds of folders a second
        for number in range(ALBUMS):
            album = os.path.join(larger, "Album %03d" % number)
            os.makedirs(album)
            for track in range(8):
                os.link(source, os.path.join(album, "%d.mp3" % track))
        desktop.keys("alt+u", "End", "shift+Home")
        desktop.type(windows_path(larger))
        # Another folder in the field: the last run's results and the Open button go with it.
        controls = self.controls("pages", title)
        self.assertFalse([text for _, _, text in controls if text.startswith("Done: ") or " written, " in text],
                         controls)
        self.assertEqual([text for kind, _, text in controls if kind.lower() == "listbox"], ["0"])
        self.assertEqual([enabled for _, enabled, text in controls if text == "&Open the music folder"], [False])
        desktop.keys("alt+m")
        made = lambda: [folder for folder, _, files in os.walk(larger) if "index.html" in files]
        desktop.wait_for(lambda: len(made()) > 0, 30)
        desktop.keys("Escape")
        time.sleep(3)
        count = len(made())
        time.sleep(2)
        self.assertEqual(len(made()), count, "the work stopped")
        self.assertLess(count, ALBUMS)
        for folder in made():
            with open(os.path.join(folder, "index.html"), "rb") as page:
                text = page.read()
            self.assertTrue(text.split(b"\r\n")[1].startswith(b"<!-- tessaline-pages "), folder)
            self.assertTrue(text.endswith(b"</html>\r\n"), folder)

        # The cancelled run's pages are recorded, to be removed with the rest.
        self.assertEqual(recorded_folders(), [windows_path(larger)])

        # The close box during a run asks first, then stops after the folder at hand and closes.
        for folder in made():
            os.remove(os.path.join(folder, "index.html"))
        desktop.keys("alt+m")
        desktop.wait_for(lambda: len(made()) > 0, 30)
        desktop.keys("alt+F4")
        desktop.window("Stop and close")
        desktop.keys("y")

        desktop.wait_for(lambda: not desktop.windows(title), 20)
        self.assertLess(len(made()), ALBUMS)


if __name__ == "__main__":
    suite = unittest.TestSuite([Walk("test_" + sys.argv[5])])
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)
