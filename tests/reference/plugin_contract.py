"""What the Python tests hold the plug-in and its installer to, stated once, as PluginContract.h
states it for the C++ tests: the plug-in's title (the section of its stored files, the dialog's
caption, the installer's name and registration) and the stored form of its switches."""

PLUGIN_TITLE = "Morvandel Tessaline"
# The section header that opens our part of a stored file.
SETTINGS_SECTION = "[%s]\r\n" % PLUGIN_TITLE
# The title of the player's mini-browser window, which the plug-in looks for.
MINI_BROWSER_TITLE = "Winamp Minibrowser"
# The installer's registration among the installed programs.
UNINSTALL_KEY = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + PLUGIN_TITLE


def stored_switches(enable_plug_in, run_on_start_up, album_pages=1):
    """A stored file's section with the three switches, as the plug-in writes it."""
    return SETTINGS_SECTION + "EnablePlugIn=%d\r\nRunOnStartUp=%d\r\nAlbumPages=%d\r\n" % (
        enable_plug_in, run_on_start_up, album_pages)
