; The installer of the plug-in: finds the player's folder, copies the DLL into its Plugins folder,
; writes an uninstaller beside it and registers it among the installed programs.
; makensis is given VERSION_TEXT, VERSION_QUAD, COPYRIGHT, DLL (the built plug-in), PAGES and
; PAGES_WINDOW (the page maker's console and window programs), TAGLIB_NOTICE (the tag library's notice), OUTFILE and the maker's HOME_PAGE, PRODUCT_PAGE
; and CONTACT.

Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "WordFunc.nsh"

!define PRODUCT "Morvandel Tessaline"
!define PUBLISHER "Morvandel"
!define PLUGIN_FILE "gen_tessaline.dll"
!define PAGES_FILE "tessaline-pages.exe"
!define PAGES_WINDOW_FILE "tessaline-pages-window.exe"
; An example of a look of the user's own for the pages, to copy into a library as tessaline.css.
!define STYLE_SHEET_FILE "tessaline-dark.css"
!define NOTICE_FILE "TagLib.txt"
; Where a user finds the page maker: the Start menu of all users, as the install is for all.
!define START_MENU_FOLDER "$SMPROGRAMS\${PRODUCT}"
!define START_MENU_ENTRY "Make album pages.lnk"
; The folders that the page maker made pages in, for the user who runs it: UTF-16, a folder a line.
!define REMEMBERED_FOLDERS "$APPDATA\${PRODUCT}\pages-folders.txt"
!define UNINSTALLER "uninstall-gen_tessaline.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
; Where the player's own installer records the folder it installed the player in.
!define PLAYER_KEY "Software\Winamp"
; The file operations that Windows carries out at its next start, in pairs of source and target.
!define SESSION_MANAGER_KEY "SYSTEM\CurrentControlSet\Control\Session Manager"
!define PENDING_OPERATIONS "PendingFileRenameOperations"

Name "${PRODUCT} ${VERSION_TEXT}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION_TEXT}"
; The trailing backslash keeps Browse... from appending "Winamp" to the folder that the user picks.
; .onInit proposes a better folder where it knows one.
InstallDir "$PROGRAMFILES\Winamp\"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION_QUAD}"
VIFileVersion "${VERSION_QUAD}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "Installs the ${PRODUCT} plug-in"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION_TEXT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION_TEXT}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${COPYRIGHT}"
VIAddVersionKey /LANG=1033 "OriginalFilename" "gen_tessaline-${VERSION_TEXT}-setup.exe"

!define MUI_PAGE_HEADER_TEXT "Choose the Player's Folder"
!define MUI_PAGE_HEADER_SUBTEXT "Choose the folder that the player is installed in."
!define MUI_DIRECTORYPAGE_TEXT_TOP "Setup will install the ${PRODUCT} plug-in into the Plugins folder of the player. Choose the folder that the player is installed in: the one that holds its Plugins folder."
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "Player folder"
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE LeavePlayerFolderPage
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_NOTCHECKED
!define MUI_FINISHPAGE_RUN_TEXT "&Make album pages for my music now"
!define MUI_FINISHPAGE_RUN_FUNCTION StartPageMakerAsTheUser
!define MUI_PAGE_CUSTOMFUNCTION_SHOW ShowFinishPage
!insertmacro MUI_PAGE_FINISH
!define MUI_PAGE_HEADER_TEXT "Remove ${PRODUCT}"
!define MUI_PAGE_HEADER_SUBTEXT "Remove the plug-in and the page maker from the player's Plugins folder."
!define MUI_UNCONFIRMPAGE_TEXT_TOP "This removes the plug-in, the page maker and its Start menu entry from the Plugins folder below, and the plug-in's section of plugin.ini there. Where the page maker made album pages, it asks whether they go too."
!define MUI_UNCONFIRMPAGE_TEXT_LOCATION "Plugins folder"
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
LangString ^DirBrowseText ${LANG_ENGLISH} "Select the folder that the player is installed in (the one that holds its Plugins folder):"

; Exit status of an install or uninstall that could not be done.
!define NOT_DONE 2

; A DLL that the running player has loaded, or a program that runs, cannot be opened for writing.
; Asks the user to close the player and the page maker and retry, or cancel; cancelling (and every
; silent run) ends with NOT_DONE before anything was changed.
!macro EnsureWritableFile PATH LABEL
    retry_${LABEL}:
    IfFileExists "${PATH}" 0 writable_${LABEL}
    ClearErrors
    FileOpen $0 "${PATH}" a
    IfErrors held_${LABEL}
    FileClose $0
    Goto writable_${LABEL}
    held_${LABEL}:
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${PATH} is in use: the player or the page maker is probably running.$\n$\nClose them, then choose Retry." /SD IDCANCEL IDRETRY retry_${LABEL}
    SetErrorLevel ${NOT_DONE}
    Quit
    writable_${LABEL}:
!macroend
!macro EnsureWritable un FOLDER
Function ${un}EnsureWritable
    !insertmacro EnsureWritableFile "${FOLDER}\${PLUGIN_FILE}" plugin
    !insertmacro EnsureWritableFile "${FOLDER}\${PAGES_FILE}" pages
    !insertmacro EnsureWritableFile "${FOLDER}\${PAGES_WINDOW_FILE}" pages_window
FunctionEnd
!macroend
!insertmacro EnsureWritable "" "$INSTDIR\Plugins"
!insertmacro EnsureWritable "un." "$INSTDIR"

; Whether $0 holds a player folder: one with a Plugins folder. Answers in $0, 1 or 0.
Function IsPlayerFolderAt
    StrCmp $0 "" not_player
    IfFileExists "$0\Plugins\*.*" 0 not_player
    StrCpy $0 1
    Return
    not_player:
    StrCpy $0 0
FunctionEnd

; The folder to propose: the one given with /D, else the first player folder of: the folder of the
; last install, taken from its registration, and the one that the player's own installer recorded;
; else the default. /D is read from the command line itself, since NSIS drops a quoted /D silently:
; quoted after the "=" (/D="C:\Player Four") or as a whole ("/D=C:\Player Four"), as scripts and
; launchers hand over an argument with a space in it.
Function .onInit
    Call MeasureInstallSize
    System::Call "kernel32::GetCommandLine() t .r0"
    ClearErrors
    ${WordFind} "$0" ' "/D=' "E+1}" $1
    IfErrors 0 given
    ClearErrors
    ${WordFind} "$0" " /D=" "E+1}" $1
    IfErrors not_given
    given:
    StrCpy $2 "$1" 1
    StrCmp $2 '"' 0 +2
    StrCpy $1 "$1" "" 1
    StrCpy $2 "$1" 1 -1
    StrCmp $2 '"' 0 +2
    StrCpy $1 "$1" -1
    StrCpy $INSTDIR "$1"
    Return
    not_given:
    ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    StrCmp $1 "" player_record
    ${GetParent} "$1" $1
    StrCpy $0 $1
    Call IsPlayerFolderAt
    StrCmp $0 1 0 player_record
    StrCpy $INSTDIR "$1"
    Return
    player_record:
    ReadRegStr $1 HKCU "${PLAYER_KEY}" ""
    StrCpy $0 $1
    Call IsPlayerFolderAt
    StrCmp $0 1 0 +2
    StrCpy $INSTDIR "$1"
FunctionEnd

; A file that an earlier uninstall could not delete, since it was running (the uninstaller run in
; place), is deleted by Windows at its next start: that would take the file that this install has
; just written in its place. Cancels the pending operations whose source is $R0, and no others.
Function CancelPendingOperationsOn
    Push $0
    Push $1
    Push $2
    Push $3
    Push $4
    Push $5
    Push $6
    Push $7
    Push $8
    Push $9
    ; KEY_QUERY_VALUE | KEY_SET_VALUE
    System::Call 'advapi32::RegOpenKeyExW(i 0x80000002, w "${SESSION_MANAGER_KEY}", i 0, i 3, *i .r1) i .r0'
    IntCmp $0 0 0 done done
    System::Call 'advapi32::RegQueryValueExW(i r1, w "${PENDING_OPERATIONS}", i 0, *i .r2, i 0, *i .r3) i .r0'
    IntCmp $0 0 0 close close
    IntCmp $2 7 0 close close  ; REG_MULTI_SZ
    IntCmp $3 2 close close
    ; Room for the list and two more NULs, should the stored list lack its end.
    IntOp $9 $3 + 4
    System::Alloc $9
    Pop $4
    System::Alloc $9
    Pop $5
    System::Call 'kernel32::RtlZeroMemory(i r4, i r9)'
    System::Call 'advapi32::RegQueryValueExW(i r1, w "${PENDING_OPERATIONS}", i 0, i 0, i r4, *i r3) i .r0'
    IntCmp $0 0 0 free free
    ; $6 reads the pairs, $7 writes the ones kept, $8 is the end of what was read.
    StrCpy $6 $4
    StrCpy $7 $5
    IntOp $8 $4 + $3
    StrCpy $9 0  ; pairs dropped
    next_pair:
    IntCmp $6 $8 0 0 list_end
    System::Call 'kernel32::lstrlenW(i r6) i .r0'
    IntCmp $0 0 list_end
    Push $0
    System::Call '*$6(&w${NSIS_MAX_STRLEN} .r0)'
    StrCpy $2 $0
    Pop $0
    ; The pair's two texts: the source's bytes with its NUL in $0, the target's in $3.
    IntOp $0 $0 + 1
    IntOp $0 $0 * 2
    IntOp $3 $6 + $0
    System::Call 'kernel32::lstrlenW(i r3) i .r3'
    IntOp $3 $3 + 1
    IntOp $3 $3 * 2
    StrCmp $2 "\??\$R0" drop_pair
    StrCmp $2 "$R0" drop_pair
    IntOp $2 $0 + $3
    System::Call 'kernel32::RtlMoveMemory(i r7, i r6, i r2)'
    IntOp $7 $7 + $2
    Goto pair_done
    drop_pair:
    IntOp $9 $9 + 1
    pair_done:
    IntOp $6 $6 + $0
    IntOp $6 $6 + $3
    Goto next_pair
    list_end:
    IntCmp $9 0 free
    IntOp $2 $7 - $5
    IntCmp $2 0 0 0 keep_some
    System::Call 'advapi32::RegDeleteValueW(i r1, w "${PENDING_OPERATIONS}")'
    Goto free
    keep_some:
    System::Call '*$7(&i2 0)'
    IntOp $2 $2 + 2
    System::Call 'advapi32::RegSetValueExW(i r1, w "${PENDING_OPERATIONS}", i 0, i 7, i r5, i r2)'
    free:
    System::Free $4
    System::Free $5
    close:
    System::Call 'advapi32::RegCloseKey(i r1)'
    done:
    Pop $9
    Pop $8
    Pop $7
    Pop $6
    Pop $5
    Pop $4
    Pop $3
    Pop $2
    Pop $1
    Pop $0
FunctionEnd

Function IsPlayerFolder
    StrCpy $0 $INSTDIR
    Call IsPlayerFolderAt
FunctionEnd

Function LeavePlayerFolderPage
    Call IsPlayerFolder
    StrCmp $0 1 +3
    MessageBox MB_OK|MB_ICONEXCLAMATION "$INSTDIR holds no Plugins folder, so it is not the player's folder.$\n$\nChoose the folder that the player is installed in."
    Abort
FunctionEnd

; The installer runs as administrator: the page maker is started by the desktop's shell instead, as
; the user who is logged on and not elevated, so that its window remembers its folders in that
; user's profile. Without the shell's program there is no such start, and no check box.
Function ShowFinishPage
    IfFileExists "$WINDIR\explorer.exe" +2
    ShowWindow $mui.FinishPage.Run ${SW_HIDE}
FunctionEnd

Function StartPageMakerAsTheUser
    Exec '"$WINDIR\explorer.exe" "$INSTDIR\Plugins\${PAGES_WINDOW_FILE}"'
FunctionEnd

Section "Install" InstallSection
    ; A silent install never shows the folder page, so the folder is checked here as well.
    Call IsPlayerFolder
    StrCmp $0 1 player_folder
    MessageBox MB_OK|MB_ICONSTOP "$INSTDIR holds no Plugins folder, so it is not the player's folder. Nothing was installed." /SD IDOK
    SetErrorLevel ${NOT_DONE}
    Quit
    player_folder:
    Call EnsureWritable

    SetOutPath "$INSTDIR\Plugins"
    AllowSkipFiles off
    File "/oname=${PLUGIN_FILE}" "${DLL}"
    File "/oname=${PAGES_FILE}" "${PAGES}"
    File "/oname=${PAGES_WINDOW_FILE}" "${PAGES_WINDOW}"
    File "/oname=${NOTICE_FILE}" "${TAGLIB_NOTICE}"
    File "/oname=${STYLE_SHEET_FILE}" "${STYLE_SHEET}"
    WriteUninstaller "$INSTDIR\Plugins\${UNINSTALLER}"
    StrCpy $R0 "$INSTDIR\Plugins\${PLUGIN_FILE}"
    Call CancelPendingOperationsOn
    StrCpy $R0 "$INSTDIR\Plugins\${PAGES_FILE}"
    Call CancelPendingOperationsOn
    StrCpy $R0 "$INSTDIR\Plugins\${PAGES_WINDOW_FILE}"
    Call CancelPendingOperationsOn
    StrCpy $R0 "$INSTDIR\Plugins\${NOTICE_FILE}"
    Call CancelPendingOperationsOn
    StrCpy $R0 "$INSTDIR\Plugins\${UNINSTALLER}"
    Call CancelPendingOperationsOn

    SetShellVarContext all
    CreateDirectory "${START_MENU_FOLDER}"
    CreateShortcut "${START_MENU_FOLDER}\${START_MENU_ENTRY}" "$INSTDIR\Plugins\${PAGES_WINDOW_FILE}" "" \
        "$INSTDIR\Plugins\${PAGES_WINDOW_FILE}" 0 SW_SHOWNORMAL "" "Make album pages for the folders of your music"
    SetShellVarContext current

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} ${VERSION_TEXT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION_TEXT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Plugins\${UNINSTALLER},0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "${HOME_PAGE}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "HelpLink" "${PRODUCT_PAGE}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "URLUpdateInfo" "${PRODUCT_PAGE}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Contact" "${CONTACT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR\Plugins"
    ; With _?= the uninstaller runs where it lies instead of from a copy that returns at once, so
    ; the registered command's status is the uninstall's own.
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Plugins\${UNINSTALLER}" _?=$INSTDIR\Plugins'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Plugins\${UNINSTALLER}" /S _?=$INSTDIR\Plugins'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ; The size that the folder page showed: the installed files and the uninstaller.
    SectionGetSize ${InstallSection} $1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $1
SectionEnd

; The install's size, as the folder page shows it and the list of installed programs registers it:
; the installed files, which the section counts, and the uninstaller, which it cannot, since makensis
; makes the uninstaller only with the installer. Measured on a copy written to the plug-ins folder of
; this run, in whole kilobytes as the section counts its files.
Function MeasureInstallSize
    InitPluginsDir
    WriteUninstaller "$PLUGINSDIR\${UNINSTALLER}"
    FileOpen $0 "$PLUGINSDIR\${UNINSTALLER}" r
    FileSeek $0 0 END $1
    FileClose $0
    Delete "$PLUGINSDIR\${UNINSTALLER}"
    IntOp $1 $1 + 1023
    IntOp $1 $1 / 1024
    SectionGetSize ${InstallSection} $2
    IntOp $2 $2 + $1
    SectionSetSize ${InstallSection} $2
FunctionEnd

; Where the record names a folder, asks whether the pages that the page maker made in the folders
; that it records for this user go too (the silent uninstall keeps them), and has the page maker's
; console program remove them, without a window: only its own unedited pages go. Each removal that
; ends well takes its folder out of the record; the record goes once every removal has ended well,
; and otherwise keeps the folders that failed, as No and a silent run keep it whole, so that a later
; uninstall can still remove those pages.
Function un.OfferToRemovePages
    IfFileExists "$INSTDIR\${PAGES_FILE}" 0 done
    StrCpy $3 0  ; folders recorded
    StrCpy $5 0  ; only count them, and name the first three in $6
    StrCpy $6 ""
    Call un.ReadRecordedFolders
    IntCmp $3 0 done
    IntCmp $3 3 named named
    IntOp $7 $3 - 3
    StrCpy $6 "$6$\nand $7 more"
    named:
    StrCpy $7 "these folders"
    StrCmp $3 1 0 +2
    StrCpy $7 "this folder"
    MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 "Also remove the album pages, and the pages of whole libraries, that the page maker made in $7?$\n$6$\n$\nPages of yours, and pages that you have edited, are kept either way." /SD IDNO IDYES remove
    Goto done
    remove:
    StrCpy $3 0
    StrCpy $4 0  ; removals that did not end well
    StrCpy $5 1  ; remove while reading
    Call un.ReadRecordedFolders
    IntCmp $4 0 0 kept kept
    Delete "${REMEMBERED_FOLDERS}"
    Goto done
    kept:
    DetailPrint "The folders whose pages could not all be removed stay in ${REMEMBERED_FOLDERS}."
    done:
FunctionEnd

; The folder $1 in $7, shortened to fit a line of a message box: a long path keeps its first 24
; and last 33 characters, "..." between them. NSIS caps a string at 1,024 characters, so the
; question names three folders at most.
Function un.ShortenedFolder
    StrCpy $7 $1
    StrLen $8 $1
    IntCmp $8 60 shortened shortened
    StrCpy $7 $1 24
    StrCpy $8 $1 "" -33
    StrCpy $7 "$7...$8"
    shortened:
FunctionEnd

; Reads the record's folders, counting them in $3 and naming the first three, shortened, in $6,
; each on a line of its own; where $5 is 1, removes each folder's pages,
; counting in $4 the removals that did not end with status 0. It reads a copy: each removal that
; ends well rewrites the record itself.
Function un.ReadRecordedFolders
    InitPluginsDir
    ClearErrors
    CopyFiles /SILENT "${REMEMBERED_FOLDERS}" "$PLUGINSDIR\recorded-folders.txt"
    IfErrors done
    FileOpen $0 "$PLUGINSDIR\recorded-folders.txt" r
    IfErrors done
    next_folder:
    ClearErrors
    FileReadUTF16LE $0 $1
    IfErrors folders_read
    ; The line without its line end.
    StrCpy $2 $1 1 -1
    StrCmp $2 "$\n" 0 +2
    StrCpy $1 $1 -1
    StrCpy $2 $1 1 -1
    StrCmp $2 "$\r" 0 +2
    StrCpy $1 $1 -1
    StrCmp $1 "" next_folder
    IntOp $3 $3 + 1
    StrCmp $5 1 remove_folder
    IntCmp $3 3 0 0 next_folder
    Call un.ShortenedFolder
    StrCpy $6 "$6$\n$7"
    Goto next_folder
    remove_folder:
    DetailPrint "Removing the album pages of $1"
    nsExec::Exec '"$INSTDIR\${PAGES_FILE}" --remove "$1"'
    Pop $2
    StrCmp $2 0 next_folder
    IntOp $4 $4 + 1
    DetailPrint "Not every album page of $1 could be removed (status $2)."
    Goto next_folder
    folders_read:
    FileClose $0
    Delete "$PLUGINSDIR\recorded-folders.txt"
    done:
FunctionEnd

; Deletes the settings file whose path is on the stack where it holds nothing but blank lines: our
; section was all that it held.
Function un.DeleteIfBlank
    Exch $0
    Push $1
    Push $2
    ClearErrors
    FileOpen $1 $0 r
    IfErrors done
    next_line:
    ClearErrors
    FileRead $1 $2
    IfErrors blank
    StrCmp $2 "" next_line
    StrCmp $2 "$\r$\n" next_line
    StrCmp $2 "$\n" next_line
    StrCmp $2 "$\r" next_line
    FileClose $1
    Goto done
    blank:
    FileClose $1
    Delete $0
    done:
    Pop $2
    Pop $1
    Pop $0
FunctionEnd

; The SID of the user whom the uninstaller runs as, as text, in $0; "" where it cannot be had.
Function un.UserSid
    Push $1
    Push $2
    Push $3
    Push $4
    StrCpy $0 ""
    ; TOKEN_QUERY (8), and TokenUser (1), whose first field points to the user's SID.
    System::Call 'advapi32::OpenProcessToken(p -1, i 8, *p .r1) i .r2'
    IntCmp $2 0 done
    System::Alloc 512
    Pop $3
    System::Call 'advapi32::GetTokenInformation(p r1, i 1, p r3, i 512, *i .r4) i .r2'
    IntCmp $2 0 freed
    System::Call '*$3(p .r4)'
    System::Call 'advapi32::ConvertSidToStringSidW(p r4, *p .r4) i .r2'
    IntCmp $2 0 freed
    System::Call 'kernel32::lstrcpynW(w .r0, p r4, i ${NSIS_MAX_STRLEN})'
    System::Call 'kernel32::LocalFree(p r4)'
    freed:
    System::Free $3
    System::Call 'kernel32::CloseHandle(p r1)'
    done:
    Pop $4
    Pop $3
    Pop $2
    Pop $1
FunctionEnd

; The folder of the user's own below the temp folder, where the plug-in showed album pages and the
; fallback page from (they hold album names): its files by the tool's own names, then the folder,
; where it is a folder and no link. Other users' folders stay: only they, or an uninstall run as
; them, can reach theirs.
Function un.RemoveShownPages
    Call un.UserSid
    StrCmp $0 "" done
    StrCpy $1 "$TEMP\tessaline-$0"
    ; A folder (0x10) that is no reparse point (0x400).
    System::Call 'kernel32::GetFileAttributesW(w r1) i .r2'
    IntCmp $2 -1 done
    IntOp $2 $2 & 0x410
    IntCmp $2 0x10 0 done done
    Delete "$1\tessaline-fallback.html"
    Delete "$1\tessaline-fallback.html.tessaline-*.tmp"
    Delete "$1\tessaline-shown-*"
    RMDir "$1"
    done:
FunctionEnd

Section "Uninstall"
    ; $INSTDIR is the folder of the uninstaller: the player's Plugins folder.
    Call un.EnsureWritable
    Call un.OfferToRemovePages
    Delete "$INSTDIR\${PLUGIN_FILE}"
    ; The page maker goes; the pages that it made stay unless the user asked above.
    Delete "$INSTDIR\${PAGES_FILE}"
    Delete "$INSTDIR\${PAGES_WINDOW_FILE}"
    Delete "$INSTDIR\${NOTICE_FILE}"
    Delete "$INSTDIR\${STYLE_SHEET_FILE}"
    ; plugin.ini is shared with the player's other plug-ins: only this plug-in's section goes, and
    ; the file only where that section was all it held.
    DeleteINISec "$INSTDIR\plugin.ini" "${PRODUCT}"
    Push "$INSTDIR\plugin.ini"
    Call un.DeleteIfBlank
    ; The user's own copy of the switches, which the plug-in empties once it can write beside the
    ; DLL, and our settings folder once nothing is left in it (the record of folders stays).
    Push "$APPDATA\${PRODUCT}\plugin.ini"
    Call un.DeleteIfBlank
    RMDir "$APPDATA\${PRODUCT}"
    Call un.RemoveShownPages
    ; Run in place (_?=), the uninstaller cannot delete itself: Windows does at its next start.
    Delete /REBOOTOK "$INSTDIR\${UNINSTALLER}"
    ; One registration, of the last install: a copy in another player's folder leaves it alone.
    ; So is the Start menu entry, which leads to the last install's page maker's window.
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    StrCmp $0 $INSTDIR 0 uninstalled
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    SetShellVarContext all
    Delete "${START_MENU_FOLDER}\${START_MENU_ENTRY}"
    RMDir "${START_MENU_FOLDER}"
    SetShellVarContext current
    uninstalled:
SectionEnd
