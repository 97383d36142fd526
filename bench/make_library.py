#!/usr/bin/env python3
"""Makes the page maker's benchmark libraries, as real libraries are: files of their real length
(three to six minutes) in every common kind, each file its own inode with tags of its own.

Each kind has one source file, encoded once by ffmpeg from noise (so that its size is what that
format gives music) and tagged with placeholders. A library file is a copy of its source's head
(its leading tags, pictures and first audio) and tail (its last audio, trailing tags and an MP4's
moov at the end), with a hole in between: a file of its full size that takes little disk. Its
placeholders are patched within the bytes they hold, so each file gets its own title, artist and
album without a tagger rewriting it (which would fill the hole). A VBR MP3 without a Xing, Info or
VBRI header is read whole by design, so its files are whole copies.

Usage: make_library.py SOURCES_DIR LIBRARIES_DIR
Leaves in LIBRARIES_DIR one library per kind ("kind-NAME"), the mixed libraries ("mixed-2000",
"mixed-20000", "mixed-100000"), one folder of 40,000 files ("singles"), a folder of pictures
past the bound on a cover ("large-pictures"), a library of 5,000 albums of two files and a cover
each ("albums-5000", its covers links of one file); and "kinds.txt", the kinds' names in order.
"""
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "fixtures"))
from make_audio_fixtures import ffmpeg, sparse_dsf  # noqa: E402

# Placeholders of 16 ASCII characters, patched in ASCII and in UTF-16LE (WMA's text).
TITLE, ARTIST, ALBUM = b"QzTitleQzQzQzQzQ", b"QzArtistQzQzQzQz", b"QzAlbumQzQzQzQzQ"
EDGE = 16 * 1024  # at least this much of each end is real

NOISE = ["-f", "lavfi", "-i", "anoisesrc=c=pink:r=44100:a=0.2:d=%d", "-ac", "2"]

# name: (extension, seconds, ffmpeg options); DSD is written by hand, as no encoder here writes it
KINDS = {
    "mp3-cbr-id3v1": ("mp3", 200, ["-c:a", "libmp3lame", "-b:a", "320k", "-id3v2_version", "3", "-write_id3v1", "1"]),
    "mp3-vbr": ("mp3", 250, ["-c:a", "libmp3lame", "-q:a", "2", "-id3v2_version", "3"]),
    "mp3-vbr-no-header": ("mp3", 190, ["-c:a", "libmp3lame", "-q:a", "4", "-id3v2_version", "3", "-write_xing", "0"]),
    "flac": ("flac", 280, ["-c:a", "flac"]),
    "aac-moov-first": ("m4a", 230, ["-c:a", "aac", "-b:a", "256k", "-movflags", "+faststart"]),
    "aac-moov-last": ("m4a", 310, ["-c:a", "aac", "-b:a", "256k"]),
    "alac": ("m4a", 215, ["-c:a", "alac"]),
    "vorbis": ("ogg", 260, ["-c:a", "libvorbis", "-q:a", "5"]),
    "opus": ("opus", 240, ["-c:a", "libopus", "-b:a", "128k"]),
    "wavpack": ("wv", 225, ["-c:a", "wavpack"]),
    "wma": ("wma", 270, ["-c:a", "wmav2", "-b:a", "192k"]),
    "dsd": ("dsf", 300, None),
    "flac-image": ("flac", 2400, ["-c:a", "flac"]),
}
COVERED = {"mp3-cbr-id3v1-covered": "mp3-cbr-id3v1", "flac-covered": "flac", "aac-moov-last-covered": "aac-moov-last"}
# The kinds of the mixed libraries, each folder of one kind in turn; the VBR MP3s without a
# header, read whole, are measured as a kind of their own only.
MIXED_KINDS = [kind for kind in KINDS if kind != "mp3-vbr-no-header"]
FILES_PER_FOLDER = 10
KIND_FILES = 250


def noise(seconds):
    options = list(NOISE)
    options[3] = options[3] % seconds
    return options


def make_pictures(sources):
    """JPEGs of noise, which do not compress: two embedded covers of about 0.45 and 0.75 MB, and a
    cover.jpg of about 1.7 MB."""
    sizes = {"small-cover.jpg": 640, "cover.jpg": 820, "folder-cover.jpg": 1250}
    for name, side in sizes.items():
        path = os.path.join(sources, name)
        if not os.path.exists(path):
            ffmpeg("-f", "lavfi", "-i", "nullsrc=s=%dx%d,geq=random(1)*255:random(2)*255:random(3)*255" % (side, side),
                   "-frames:v", "1", "-q:v", "2", path)


def make_sources(sources):
    os.makedirs(sources, exist_ok=True)
    make_pictures(sources)
    tags = ["-metadata", "title=" + TITLE.decode(), "-metadata", "artist=" + ARTIST.decode(),
            "-metadata", "album=" + ALBUM.decode()]
    made = {}
    for kind, (extension, seconds, options) in KINDS.items():
        path = os.path.join(sources, kind + "." + extension)
        made[kind] = path
        if os.path.exists(path):
            continue
        if options is None:
            sparse_dsf(path, seconds, TITLE.decode(), ARTIST.decode(), ALBUM.decode())
            continue
        ffmpeg(*noise(seconds), *tags, *options, path + ".part." + extension)
        os.rename(path + ".part." + extension, path)
    for kind, plain in COVERED.items():
        extension = KINDS[plain][0]
        path = os.path.join(sources, kind + "." + extension)
        made[kind] = path
        if os.path.exists(path):
            continue
        picture = os.path.join(sources, "cover.jpg" if "flac" in kind else "small-cover.jpg")
        attach = ["-i", picture, "-map", "0:a", "-map", "1:v", "-c:v", "copy", "-disposition:v", "attached_pic"]
        if extension == "mp3":
            attach += ["-metadata:s:v", "comment=Cover (front)"]
        ffmpeg(*noise(KINDS[plain][1]), *attach, *tags, *KINDS[plain][2], path + ".part." + extension)
        os.rename(path + ".part." + extension, path)
    return made


def edges(path):
    """How much of the file's head and tail must be real: its leading metadata, its trailing
    metadata (ID3v1, APE, DSF's ID3v2, MP4's moov at the end) and some audio at each end."""
    size = os.path.getsize(path)
    head = tail = EDGE
    with open(path, "rb") as source:
        start = source.read(16)
        if start[:3] == b"ID3":
            length = (start[6] & 0x7F) << 21 | (start[7] & 0x7F) << 14 | (start[8] & 0x7F) << 7 | (start[9] & 0x7F)
            head = 10 + length + EDGE
        elif start[:4] == b"fLaC":
            at = 4
            while True:
                source.seek(at)
                header = source.read(4)
                at += 4 + int.from_bytes(header[1:4], "big")
                if header[0] & 0x80 or len(header) < 4:
                    break
            head = at + EDGE
        elif start[4:8] == b"ftyp":
            at = 0
            while at < size:
                source.seek(at)
                header = source.read(16)
                length = int.from_bytes(header[:4], "big")
                if length == 1:
                    length = int.from_bytes(header[8:16], "big")
                if header[4:8] == b"moov":
                    if at < size // 2:
                        head = at + length + EDGE
                    else:
                        tail = size - at
                at += max(length, 8)
        elif start[:4] == b"OggS":
            # Whole pages up to the first one that ends past EDGE: the header packets and some audio.
            at = 0
            while at <= EDGE:
                source.seek(at)
                header = source.read(27)
                segments = source.read(header[26])
                at += 27 + len(segments) + sum(segments)
            head = at
        elif start[:4] == b"\x30\x26\xb2\x75":  # an ASF header object
            source.seek(16)
            head = int.from_bytes(source.read(8), "little") + EDGE
        elif start[:4] == b"DSD ":
            source.seek(20)
            tail = size - int.from_bytes(source.read(8), "little")
    return min(head, size), min(tail, size)


def ogg_crc_table():
    table = []
    for byte in range(256):
        crc = byte << 24
        for _ in range(8):
            crc = (crc << 1 ^ 0x04C11DB7) & 0xFFFFFFFF if crc & 0x80000000 else crc << 1 & 0xFFFFFFFF
        table.append(crc)
    return table


OGG_CRC = ogg_crc_table()


def with_ogg_checksums(data):
    """`data`, the head of an Ogg file, with the checksum of each whole page in it made anew."""
    data = bytearray(data)
    at = 0
    while at + 27 <= len(data) and data[at:at + 4] == b"OggS":
        segments = data[at + 26]
        end = at + 27 + segments + sum(data[at + 27:at + 27 + segments])
        if end > len(data):
            break
        data[at + 22:at + 26] = b"\0\0\0\0"
        crc = 0
        for byte in data[at:end]:
            crc = (crc << 8 & 0xFFFFFFFF) ^ OGG_CRC[(crc >> 24) ^ byte]
        data[at + 22:at + 26] = crc.to_bytes(4, "little")
        at = end
        if at > 64 * 1024:
            break  # the header pages are done
    return bytes(data)


class Source:
    def __init__(self, path, whole=False):
        self.path = path
        self.size = os.path.getsize(path)
        self.extension = path.rsplit(".", 1)[1]
        self.whole = whole
        with open(path, "rb") as source:
            if whole:
                self.head, self.tail = source.read(), b""
            else:
                head, tail = edges(path)
                if head + tail >= self.size:
                    head, tail = self.size, 0
                self.head = source.read(head)
                source.seek(self.size - tail)
                self.tail = source.read(tail)

    def copy(self, target, title, artist, album):
        def patched(data):
            for placeholder, value in ((TITLE, title), (ARTIST, artist), (ALBUM, album)):
                value = value.encode()[:16].ljust(16)
                data = data.replace(placeholder, value)
                data = data.replace(placeholder.decode().encode("utf-16-le"), value.decode().encode("utf-16-le"))
            return data
        head = patched(self.head)
        if self.extension in ("ogg", "opus"):
            head = with_ogg_checksums(head)
        with open(target, "wb") as out:
            out.write(head)
            if not self.whole:
                out.truncate(self.size)  # the hole
                if self.tail:
                    out.seek(self.size - len(self.tail))
                    out.write(patched(self.tail))


def cue_sheet(name, tracks, seconds):
    lines = ['PERFORMER "%s"' % name, 'TITLE "%s"' % name, 'FILE "image.flac" WAVE']
    for track in range(tracks):
        at = seconds * track // tracks
        lines += ["  TRACK %02d AUDIO" % (track + 1), '    TITLE "Part %d"' % (track + 1),
                  "    INDEX 01 %02d:%02d:00" % (at // 60, at % 60)]
    return "\r\n".join(lines) + "\r\n"


def make_folder(folder, kind, source, number, folder_cover, files_per_folder=FILES_PER_FOLDER):
    os.makedirs(folder)
    artist = "Artist %09d" % (number % 997)
    album = "Album %010d" % number
    if kind == "flac-image":
        source.copy(os.path.join(folder, "image.flac"), "Image %010d" % number, artist, album)
        with open(os.path.join(folder, "image.cue"), "w") as sheet:
            sheet.write(cue_sheet(album, FILES_PER_FOLDER, KINDS["flac-image"][1]))
        files = 1
    else:
        for track in range(files_per_folder):
            title = "Song %011d" % (number * files_per_folder + track)
            source.copy(os.path.join(folder, "%02d Song.%s" % (track + 1, source.extension)), title, artist, album)
        files = files_per_folder
    if folder_cover:
        shutil.copyfile(folder_cover, os.path.join(folder, "cover.jpg"))
    return files


def make_library(root, files_wanted, kind_of, sources, cover_of):
    """Album folders in folders of artists until the library holds `files_wanted` audio files."""
    os.makedirs(root)
    files = 0
    number = -1
    while files < files_wanted:
        number += 1
        kind = kind_of(number)
        artist_folder = os.path.join(root, "Artist %03d" % (number % 97))
        os.makedirs(artist_folder, exist_ok=True)
        files += make_folder(os.path.join(artist_folder, "Album %06d" % number), kind, sources[kind], number,
                             cover_of(number))
    return files


def main():
    sources_dir, libraries = sys.argv[1], sys.argv[2]
    paths = make_sources(sources_dir)
    sources = {kind: Source(path, whole=(kind == "mp3-vbr-no-header")) for kind, path in paths.items()}
    folder_cover = os.path.join(sources_dir, "folder-cover.jpg")
    shutil.rmtree(libraries, ignore_errors=True)
    os.makedirs(libraries)
    kinds = list(KINDS) + list(COVERED) + ["cover-jpg"]
    for kind in kinds:
        source_kind = "mp3-vbr" if kind == "cover-jpg" else kind
        # An image is a whole album in one file: a hundred of them.
        make_library(os.path.join(libraries, "kind-" + kind), 100 if kind == "flac-image" else KIND_FILES,
                     lambda number: source_kind, sources,
                     lambda number: folder_cover if kind == "cover-jpg" else None)
    with open(os.path.join(libraries, "kinds.txt"), "w") as listed:
        listed.write("\n".join(kinds) + "\n")

    # The mixed libraries: each folder one kind in turn; a tenth of the folders with embedded covers
    # in every file (the covered kinds in turn), another tenth with a cover.jpg.
    covered = list(COVERED)

    def kind_of(number):
        return covered[number // 10 % len(covered)] if number % 10 == 3 else MIXED_KINDS[number % len(MIXED_KINDS)]

    for files in (500, 2000, 20000, 100000):
        made = make_library(os.path.join(libraries, "mixed-%d" % files), files, kind_of, sources,
                            lambda number: folder_cover if number % 10 == 7 else None)
        print("mixed-%d %d files" % (files, made))

    # A library of 5,000 albums for its page: two files each, in 500 artists' folders, and a cover
    # each, hard links of one picture (the page maker makes a small cover of each all the same).
    albums = os.path.join(libraries, "albums-5000")
    picture = os.path.join(sources_dir, "small-cover.jpg")
    for number in range(5000):
        folder = os.path.join(albums, "Artist %03d" % (number % 500), "Album %06d" % number)
        make_folder(folder, "mp3-cbr-id3v1", sources["mp3-cbr-id3v1"], number, None, files_per_folder=2)
        os.link(picture, os.path.join(folder, "cover.jpg"))

    # One folder of 40,000 singles, and one of three files whose front covers are past the bound.
    singles = os.path.join(libraries, "singles")
    os.makedirs(singles)
    for number in range(40000):
        sources["mp3-vbr"].copy(os.path.join(singles, "Single %05d.mp3" % number), "Single %010d" % number,
                                "Artist %09d" % (number % 1000), "Singles")
    large = os.path.join(libraries, "large-pictures")
    os.makedirs(large)
    picture = os.path.join(sources_dir, "large.png")
    if not os.path.exists(picture):
        ffmpeg("-f", "lavfi", "-i", "nullsrc=s=3000x3000,geq=random(1)*255:random(2)*255:random(3)*255",
               "-frames:v", "1", picture)
    scan = os.path.join(sources_dir, "large-cover.mp3")
    if not os.path.exists(scan):
        ffmpeg("-f", "lavfi", "-t", "10", "-i", "anullsrc=r=8000:cl=mono", "-i", picture, "-map", "0:a", "-map", "1:v",
               "-c:v", "copy", "-disposition:v", "attached_pic", "-metadata:s:v", "comment=Cover (front)",
               "-metadata", "title=Scanned", "-c:a", "libmp3lame", "-b:a", "32k", "-id3v2_version", "3", scan)
    for number in range(3):
        shutil.copyfile(scan, os.path.join(large, "%d Scan.mp3" % (number + 1)))


if __name__ == "__main__":
    main()
