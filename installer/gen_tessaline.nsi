; The installer of the plug-in: finds the player's folder, copies the DLL into its Plugins folder,
; writes an uninstaller beside it and registers it among the installed programs.
; makensis is given VERSION_TEXT, VERSION_QUAD, COPYRIGHT, DLL (the built plug-in) and OUTFILE.

Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "WordFunc.nsh"

!define PRODUCT "Morvandel Tessaline"
!define PUBLISHER "Morvandel"
!define PLUGIN_FILE "gen_tessaline.dll"
!define UNINSTALLER "uninstall-gen_tessaline.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
; Where the player's own installer records the folder it installed the player in.
!define PLAYER_KEY "Software\Winamp"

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
!define MUI_PAGE_HEADER_TEXT "Remove ${PRODUCT}"
!define MUI_PAGE_HEADER_SUBTEXT "Remove the plug-in's file from the player's Plugins folder."
!define MUI_UNCONFIRMPAGE_TEXT_TOP "Setup will remove ${PLUGIN_FILE} and its uninstaller from the player's Plugins folder below, and this plug-in's section from plugin.ini there. The player and its other plug-ins stay as they are."
!define MUI_UNCONFIRMPAGE_TEXT_LOCATION "Plugins folder"
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
LangString ^DirBrowseText ${LANG_ENGLISH} "Select the folder that the player is installed in (the one that holds its Plugins folder):"

; Exit status of an install or uninstall that could not be done.
!define NOT_DONE 2

; A DLL that the running player has loaded cannot be opened for writing. Asks the user to close
; the player and retry, or cancel; cancelling (and every silent run) ends with NOT_DONE before
; anything was changed.
!macro EnsureWritable un PATH
Function ${un}EnsureWritable
    retry:
    IfFileExists "${PATH}" 0 writable
    ClearErrors
    FileOpen $0 "${PATH}" a
    IfErrors held
    FileClose $0
    Goto writable
    held:
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${PATH} is in use: the player is probably running.$\n$\nClose the player, then choose Retry." /SD IDCANCEL IDRETRY retry
    SetErrorLevel ${NOT_DONE}
    Quit
    writable:
FunctionEnd
!macroend
!insertmacro EnsureWritable "" "$INSTDIR\Plugins\${PLUGIN_FILE}"
!insertmacro EnsureWritable "un." "$INSTDIR\${PLUGIN_FILE}"

; The folder to propose: the one given with /D (quoted or not), else the player folder of the last
; install, taken from its registration, else the one that the player's own installer recorded, else
; the default. /D is read from the command line itself, since NSIS drops a quoted /D silently.
Function .onInit
    System::Call "kernel32::GetCommandLine() t .r0"
    ClearErrors
    ${WordFind} "$0" " /D=" "E+1}" $1
    IfErrors not_given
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
    ${GetParent} "$1" $INSTDIR
    Return
    player_record:
    ReadRegStr $1 HKCU "${PLAYER_KEY}" ""
    StrCmp $1 "" +2
    StrCpy $INSTDIR "$1"
FunctionEnd

Function IsPlayerFolder
    StrCpy $0 0
    IfFileExists "$INSTDIR\Plugins\*.*" 0 +2
    StrCpy $0 1
FunctionEnd

Function LeavePlayerFolderPage
    Call IsPlayerFolder
    StrCmp $0 1 +3
    MessageBox MB_OK|MB_ICONEXCLAMATION "$INSTDIR holds no Plugins folder, so it is not the player's folder.$\n$\nChoose the folder that the player is installed in."
    Abort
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
    WriteUninstaller "$INSTDIR\Plugins\${UNINSTALLER}"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} ${VERSION_TEXT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION_TEXT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR\Plugins"
    ; With _?= the uninstaller runs where it lies instead of from a copy that returns at once, so
    ; the registered command's status is the uninstall's own.
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Plugins\${UNINSTALLER}" _?=$INSTDIR\Plugins'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Plugins\${UNINSTALLER}" /S _?=$INSTDIR\Plugins'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ; The size that the folder page showed.
    SectionGetSize ${InstallSection} $1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $1
SectionEnd

Section "Uninstall"
    ; $INSTDIR is the folder of the uninstaller: the player's Plugins folder.
    Call un.EnsureWritable
    Delete "$INSTDIR\${PLUGIN_FILE}"
    ; plugin.ini is shared with the player's other plug-ins: only this plug-in's section goes.
    DeleteINISec "$INSTDIR\plugin.ini" "${PRODUCT}"
    ; Run in place (_?=), the uninstaller cannot delete itself: Windows does at its next start.
    Delete /REBOOTOK "$INSTDIR\${UNINSTALLER}"
    ; One registration, of the last install: a copy in another player's folder leaves it alone.
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    StrCmp $0 $INSTDIR 0 +2
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
