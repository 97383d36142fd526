# The plug-in's text logic, free of Windows calls: one list, which the DLL (plugin/CMakeLists.txt) and
# the native build under the sanitizers (native/CMakeLists.txt) both take. Paths are from the top of
# the checkout, TESSALINE_ROOT.
set(TESSALINE_PLUGIN_TEXT_SOURCES ${TESSALINE_ROOT}/plugin/Text.cpp ${TESSALINE_ROOT}/plugin/TextRules.cpp)
