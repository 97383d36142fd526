// Test programs that drive the DLL run on a desktop of their own: FindWindowA looks only at the
// calling thread's desktop, so parallel test processes never find each other's mini-browser.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    std::string name = "tessaline-tests-" + std::to_string(GetCurrentProcessId());
    HDESK desktop = CreateDesktopA(name.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    if (desktop == nullptr || !SetThreadDesktop(desktop)) {
        fprintf(stderr, "cannot switch to a desktop of this test's own\n");
        return 2;
    }
    return RUN_ALL_TESTS();
}
