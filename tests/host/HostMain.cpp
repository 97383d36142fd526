// Test programs that drive the DLL run on a desktop of their own: FindWindowA looks only at the
// calling thread's desktop, so parallel test processes never find each other's mini-browser.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

namespace {

// An unhandled fault ends the program at once with the fault's code as its status. Under Wine it
// would start the debugger instead, which either waits for nobody or, after a stack overflow, lets
// the process end with status 0: a crashed test would hang or pass. Little stack is left after an
// overflow, so this writes a fixed line and nothing more.
LONG WINAPI EndOnCrash(EXCEPTION_POINTERS* exception)
{
    static const char line[] = "crash: unhandled exception, the test program ends\n";
    DWORD written;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, sizeof line - 1, &written, nullptr);
    TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

int main(int argc, char** argv)
{
    SetUnhandledExceptionFilter(EndOnCrash);
    testing::InitGoogleTest(&argc, argv);
    std::string name = "tessaline-tests-" + std::to_string(GetCurrentProcessId());
    HDESK desktop = CreateDesktopA(name.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    if (desktop == nullptr || !SetThreadDesktop(desktop)) {
        fprintf(stderr, "cannot switch to a desktop of this test's own\n");
        return 2;
    }
    return RUN_ALL_TESTS();
}
