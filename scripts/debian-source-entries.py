#!/usr/bin/env python3
"""Prints, as one deb822 sources file, the source entries ("deb-src") of Debian 12's own suites
(bookworm, bookworm-updates, bookworm-security) among the machine's apt sources: the one-line
entries of sources.list and sources.list.d/*.list, and the stanzas of sources.list.d/*.sources.
Each keeps its archive, its components and its keyring, so that the source package comes from
whatever archive or mirror the machine is set to. Exits 1 where the machine names none.

Usage: debian-source-entries.py [APT_ETC_DIR]   (default /etc/apt)"""

import glob
import os
import sys

SUITES = ("bookworm", "bookworm-updates", "bookworm-security")


def one_line_entries(text):
    """The entries of a one-line sources file, each as a dict of deb822 fields (lists of lines)."""
    entries = []
    for line in text.splitlines():
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        words = line.split()
        kind, words = words[0], words[1:]
        options = {}
        if words and words[0].startswith("["):
            bracket = []
            while words:
                word = words.pop(0)
                bracket.append(word)
                if word.endswith("]"):
                    break
            for option in " ".join(bracket).strip("[] ").split():
                if "=" in option:
                    key, value = option.split("=", 1)
                    options[key.lower()] = value
        if kind not in ("deb", "deb-src") or len(words) < 2:
            continue
        entry = {"types": [kind], "uris": [words[0]], "suites": [words[1]], "components": [" ".join(words[2:])]}
        if "signed-by" in options:
            entry["signed-by"] = [options["signed-by"]]
        if "trusted" in options:
            entry["trusted"] = [options["trusted"]]
        entries.append(entry)
    return entries


def stanza_entries(text):
    """The stanzas of a deb822 sources file, each field as its lines (continuations kept)."""
    entries, fields, last = [], {}, None
    for line in text.splitlines() + [""]:
        if line.startswith("#"):
            continue
        if not line.strip():
            if fields:
                entries.append(fields)
            fields, last = {}, None
        elif line[0] in " \t" and last is not None:
            fields[last].append(line)
        elif ":" in line:
            key, value = line.split(":", 1)
            last = key.strip().lower()
            fields[last] = [value.strip()]
    return entries


def source_stanzas(apt_etc):
    files = [os.path.join(apt_etc, "sources.list")] + sorted(glob.glob(os.path.join(apt_etc, "sources.list.d", "*")))
    entries = []
    for path in files:
        if not os.path.isfile(path):
            continue
        with open(path, encoding="utf-8", errors="replace") as source:
            text = source.read()
        if path.endswith(".sources"):
            entries += stanza_entries(text)
        elif path.endswith(".list"):
            entries += one_line_entries(text)
    stanzas = []
    for entry in entries:
        types = " ".join(entry.get("types", [""])[:1]).split()
        suites = [suite for suite in " ".join(entry.get("suites", [""])[:1]).split() if suite in SUITES]
        if entry.get("enabled", ["yes"])[0].lower() == "no" or not suites:
            continue
        if "deb" not in types and "deb-src" not in types:
            continue
        lines = ["Types: deb-src", "URIs: " + entry["uris"][0], "Suites: " + " ".join(suites),
                 "Components: " + entry.get("components", ["main"])[0]]
        for key, name in (("signed-by", "Signed-By"), ("trusted", "Trusted")):
            if key in entry:
                lines.append(name + ":" + (" " + entry[key][0] if entry[key][0] else ""))
                lines += entry[key][1:]
        stanza = "\n".join(lines) + "\n"
        if stanza not in stanzas:
            stanzas.append(stanza)
    return "\n".join(stanzas)


def main():
    stanzas = source_stanzas(sys.argv[1] if len(sys.argv) > 1 else "/etc/apt")
    if not stanzas:
        sys.stderr.write("debian-source-entries: the machine's apt sources name no archive of "
                         + ", ".join(SUITES) + "\n")
        return 1
    sys.stdout.write(stanzas)
    return 0


if __name__ == "__main__":
    sys.exit(main())
