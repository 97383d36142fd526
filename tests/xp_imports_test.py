#!/usr/bin/env python3
"""Every program and DLL that the release ships starts on Windows XP: each function that it imports
is one that Windows XP (SP3) exports, and its subsystem version is at most 5.1. Wine has the newer
functions (GetTickCount64, which the posix thread model's static runtime imports, among them), so
only a look at the import tables shows a program that XP would refuse to start.

Usage: xp_imports_test.py OBJDUMP FILE..."""

import re
import subprocess
import sys
import unittest

# The functions of Windows XP SP3's DLLs that the shipped files import, each checked against XP's
# exports when it was added: a new import fails here until it has been checked and listed.
WINDOWS_XP_FUNCTIONS = {
    "ADVAPI32.DLL": """
        SystemFunction036
        ConvertSidToStringSidW ConvertStringSecurityDescriptorToSecurityDescriptorW EqualSid GetSecurityInfo
        GetTokenInformation IsValidSid
        AdjustTokenPrivileges LookupPrivilegeValueW OpenProcessToken RegCloseKey RegCreateKeyExW
        RegDeleteKeyW RegDeleteValueW RegEnumKeyW RegEnumValueW RegOpenKeyExW RegQueryValueExW RegSetValueExW""",
    "COMCTL32.DLL": """
        InitCommonControlsEx
        ImageList_AddMasked ImageList_Create ImageList_Destroy InitCommonControls""",
    "GDI32.DLL": """
        GetTextExtentPoint32W
        CreateBrushIndirect CreateFontIndirectW DeleteObject GetDeviceCaps SelectObject SetBkColor SetBkMode
        SetTextColor""",
    "KERNEL32.DLL": """
        ActivateActCtx CreateActCtxW DeactivateActCtx ReleaseActCtx
        DeleteFileA MoveFileExA GetFileInformationByHandle
        WaitForMultipleObjects
        CreateEventW GetSystemInfo SetEvent SetThreadPriority
        CompareStringW FreeConsole GetConsoleProcessList GetFileType SetConsoleCtrlHandler GetLocaleInfoW
        GetNumberFormatW
        GetProcessHeap HeapAlloc HeapFree
        CloseHandle CompareFileTime CopyFileW CreateDirectoryW CreateFileA CreateFileW CreateProcessW
        CreateSemaphoreW CreateThread DeleteCriticalSection DeleteFileW EnterCriticalSection ExitProcess
        ExpandEnvironmentStringsW FindClose FindFirstFileA FindFirstFileW FindNextFileW FlushFileBuffers
        FormatMessageA FormatMessageW FreeLibrary GetACP GetCPInfo GetCommandLineW GetConsoleMode
        GetCurrentProcess GetCurrentProcessId GetCurrentThreadId GetDiskFreeSpaceW GetExitCodeProcess
        GetFileAttributesW GetFileSize GetFileSizeEx GetFullPathNameW GetLastError GetModuleFileNameW
        GetModuleHandleA GetModuleHandleExA GetModuleHandleW GetPrivateProfileIntA GetPrivateProfileIntW
        GetPrivateProfileStringW GetProcAddress GetShortPathNameW GetStartupInfoW GetStdHandle
        GetSystemDirectoryW GetSystemTimeAsFileTime GetTempFileNameW GetTempPathW GetTickCount GetVersionExW GetWindowsDirectoryW
        GlobalAlloc GlobalFree GlobalLock GlobalUnlock InitializeCriticalSection IsDBCSLeadByteEx
        LeaveCriticalSection LoadLibraryA LoadLibraryExW LoadLibraryW LocalFree MoveFileExW MoveFileW MulDiv
        MultiByteToWideChar ReadFile ReleaseSemaphore RemoveDirectoryW SearchPathW SetCurrentDirectoryW
        SetEndOfFile SetEnvironmentVariableW SetErrorMode SetFileAttributesW SetFilePointer SetFilePointerEx
        SetFileTime SetLastError SetUnhandledExceptionFilter Sleep TerminateProcess TlsAlloc TlsFree TlsGetValue TlsSetValue
        VirtualProtect VirtualQuery WaitForSingleObject WideCharToMultiByte WriteConsoleW WriteFile
        WritePrivateProfileStringA WritePrivateProfileStringW lstrcatW lstrcmpW lstrcmpiA lstrcmpiW lstrcpyA
        lstrcpynW lstrlenA lstrlenW""",
    "MSVCRT.DLL": """
        strtol
        _beginthreadex
        __mb_cur_max __p__commode __p__fmode __p__wcmdln __set_app_type __setusermatherr __wgetmainargs
        __winitenv _access _amsg_exit _cexit _close _errno _fdopen _filelengthi64 _fileno _fstat64 _initterm
        _iob _lseeki64 _onexit _read _wfopen _write abort atoi calloc exit fclose fflush fgetpos fopen
        fprintf fputc fputs fputwc fread free fsetpos fwprintf fwrite getc getwc iswctype localeconv log10
        malloc memchr memcmp memcpy memmove memset putc putwc realloc setlocale setvbuf signal strchr strcmp
        strcoll strerror strftime strlen strncmp strxfrm towlower towupper ungetc ungetwc vfprintf wcscoll
        wcsftime wcslen wcstol wcsxfrm""",
    "OLE32.DLL": """
        CoCreateInstance CoTaskMemFree IIDFromString OleInitialize OleUninitialize""",
    "SHELL32.DLL": """
        ShellExecuteW
        SHBrowseForFolderW SHFileOperationW SHGetFileInfoW SHGetFolderPathW SHGetPathFromIDListW
        SHGetSpecialFolderLocation ShellExecuteA ShellExecuteExW""",
    "USER32.DLL": """
        BeginDeferWindowPos DeferWindowPos DestroyMenu EndDeferWindowPos GetKeyState LoadIconW MapWindowPoints
        OffsetRect
        GetWindowTextLengthW GetWindowTextW MessageBoxW PostMessageW SendDlgItemMessageW SetFocus
        AppendMenuW BeginPaint CallWindowProcA CallWindowProcW CharNextA CharNextW CharPrevW CheckDlgButton
        CloseClipboard CreateDialogParamW CreatePopupMenu CreateWindowExW DefWindowProcW DestroyWindow
        DialogBoxParamA DialogBoxParamW DispatchMessageW DrawTextW EmptyClipboard EnableMenuItem EnableWindow
        EndDialog EndPaint ExitWindowsEx FillRect FindWindowExA FindWindowExW GetClassInfoW GetClientRect
        GetDC GetDlgItem GetDlgItemTextW GetMessagePos GetSysColor GetSystemMenu GetSystemMetrics
        GetWindowLongA GetWindowLongW GetWindowRect GetWindowThreadProcessId InvalidateRect
        IsDlgButtonChecked IsWindow IsWindowEnabled IsWindowUnicode IsWindowVisible KillTimer LoadCursorW
        LoadImageW MessageBoxIndirectW OpenClipboard PeekMessageW PostMessageA PostQuitMessage RegisterClassW
        ReleaseDC ScreenToClient SendMessageA SendMessageTimeoutW SendMessageW SetClassLongW SetClipboardData
        SetCursor SetDlgItemTextW SetForegroundWindow SetTimer SetWindowLongA SetWindowLongW SetWindowPos
        SetWindowTextW ShowWindow SystemParametersInfoW TrackPopupMenu wsprintfA wsprintfW""",
}

OBJDUMP = None
FILES = []


def imports_and_versions(path):
    dump = subprocess.run([OBJDUMP, "-p", path], capture_output=True, text=True, check=True).stdout
    imports, dll = [], None
    for line in dump.splitlines():
        named = re.match(r"\s*DLL Name: (\S+)", line)
        if named:
            dll = named.group(1).upper()
            continue
        function = re.match(r"\t[0-9a-f]+\t +[0-9]+ +(\S+)$", line)
        if function and dll:
            imports.append((dll, function.group(1)))
    major = int(re.search(r"MajorSubsystemVersion\s+(\d+)", dump).group(1))
    minor = int(re.search(r"MinorSubsystemVersion\s+(\d+)", dump).group(1))
    return imports, (major, minor)


class WindowsXP(unittest.TestCase):
    def test_every_import_exists_on_windows_xp(self):
        allowed = {dll: set(names.split()) for dll, names in WINDOWS_XP_FUNCTIONS.items()}
        for path in FILES:
            with self.subTest(path=path):
                imports, version = imports_and_versions(path)
                self.assertTrue(imports, "no imports read")
                missing = ["%s!%s" % (dll, name) for dll, name in imports if name not in allowed.get(dll, ())]
                self.assertEqual(missing, [], "imports that Windows XP may lack")
                self.assertLessEqual(version, (5, 1), "subsystem version")


if __name__ == "__main__":
    OBJDUMP, FILES = sys.argv[1], sys.argv[2:]
    unittest.main(argv=sys.argv[:1], verbosity=2)
