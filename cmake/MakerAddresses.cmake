# The maker's addresses, set once for the DLL, its dialog, the tests and the native build of the
# text logic.
set(TESSALINE_HOME_PAGE_ADDRESS "https://morvandel.example/" CACHE STRING "Maker's home page, opened by the settings dialog")
set(TESSALINE_PRODUCT_PAGE_ADDRESS "https://morvandel.example/tessaline/" CACHE STRING "Maker's page about the plug-in, target of the fallback page's redirect")
set(TESSALINE_CONTACT_ADDRESS "tessaline@morvandel.example" CACHE STRING "Maker's contact e-mail address, shown in the settings dialog")
