# The page maker's rooms, from the bottom up: logic/ (what a page says and the tool's own files,
# free of Windows and of the tag library), walk/ (the walk and one folder's work, over a file layer
# and a tag reader), glue/ (Windows: the files, the tag library, the record's file, the allocator),
# console/ and window/ (the two programs). Each room includes only those below it.
#
# The page logic and the walk, and the window's plain texts: one list, which the Windows build
# (pages/CMakeLists.txt) and the native build under the sanitizers (native/CMakeLists.txt) both
# take, so that they never drift apart. Paths are from the top of the checkout, TESSALINE_ROOT.
set(TESSALINE_PAGES_LOGIC_SOURCES
  logic/TagText.cpp logic/AlbumFacts.cpp logic/AlbumPage.cpp logic/CoverImages.cpp logic/OwnFiles.cpp
  logic/AudioLengths.cpp logic/TypedFolder.cpp logic/RememberedFolders.cpp logic/ShownPages.cpp logic/CueSheet.cpp
  logic/Id3v2Text.cpp logic/DsdFiles.cpp logic/FlacCueSheet.cpp logic/FlacMetadata.cpp logic/Id3v2Frames.cpp logic/Mp4Covers.cpp logic/FormatLine.cpp logic/LibraryOrder.cpp logic/LibraryPage.cpp
  walk/FolderWork.cpp walk/LibraryWalk.cpp walk/LibraryWork.cpp walk/ShowPage.cpp
  window/PagesWindowText.cpp)
list(TRANSFORM TESSALINE_PAGES_LOGIC_SOURCES PREPEND ${TESSALINE_ROOT}/pages/)
set(TESSALINE_PAGES_LOGIC_INCLUDES ${TESSALINE_ROOT}/pages/logic ${TESSALINE_ROOT}/pages/walk
  ${TESSALINE_ROOT}/pages/window ${TESSALINE_ROOT}/common)
