# The page maker's page logic, free of Windows and of the tag library: one list, which the Windows
# build (pages/CMakeLists.txt) and the native build under the sanitizers (native/CMakeLists.txt)
# both take, so that they never drift apart. Paths are from the top of the checkout, TESSALINE_ROOT.
set(TESSALINE_PAGES_LOGIC_SOURCES
  TagText.cpp AlbumFacts.cpp AlbumPage.cpp CoverImages.cpp FolderWork.cpp LibraryWalk.cpp ShowPage.cpp OwnFiles.cpp
  AudioLengths.cpp TypedFolder.cpp RememberedFolders.cpp PagesWindowText.cpp ShownPages.cpp CueSheet.cpp)
list(TRANSFORM TESSALINE_PAGES_LOGIC_SOURCES PREPEND ${TESSALINE_ROOT}/pages/)
