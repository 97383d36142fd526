; The installer of the plug-in: finds the player's folder, copies the DLL into its Plugins folder,
; writes an uninstaller beside it and registers it among the installed programs.
; makensis is given VERSION_TEXT, VERSION_QUAD, COPYRIGHT, DLL (the built plug-in) and OUTFILE.

Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "FileFunc.nsh"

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
InstallDir "$PROGRAMFILES\Winamp"
InstallDirRegKey HKCU "${PLAYER_KEY}" ""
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

!define MUI_DIRECTORYPAGE_TEXT_TOP "Setup will install the ${PRODUCT} plug-in into the Plugins folder of the player. Choose the folder that the player is installed in: the one that holds its Plugins folder."
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "Player folder"
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE LeavePlayerFolderPage
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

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

Section "Install"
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
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Plugins\${UNINSTALLER}"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Plugins\${UNINSTALLER}" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR\Plugins" "/M=${PLUGIN_FILE} /S=0K /G=0" $1 $2 $3
    ${GetSize} "$INSTDIR\Plugins" "/M=${UNINSTALLER} /S=0K /G=0" $4 $2 $3
    IntOp $1 $1 + $4
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $1
SectionEnd

Section "Uninstall"
    ; $INSTDIR is the folder of the uninstaller: the player's Plugins folder.
    Call un.EnsureWritable
    Delete "$INSTDIR\${PLUGIN_FILE}"
    ; plugin.ini is shared with the player's other plug-ins: only this plug-in's section goes.
    DeleteINISec "$INSTDIR\plugin.ini" "${PRODUCT}"
    Delete "$INSTDIR\${UNINSTALLER}"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
