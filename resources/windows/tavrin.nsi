; The per-user installer for Windows, built by scripts/build_windows.sh with NSIS:
;   makensis -DVERSION=1.0.0 -DSTAGE=<folder holding tavrin.exe> -DICON=<tavrin.ico> -DOUTFILE=<setup.exe> tavrin.nsi
; It installs into the user's own programs folder, so no administrator is asked for and
; tavrin.ini beside the program stays writable. Silent use:
;   setup.exe /S [/AUTOSTART] [/D=folder]        uninstall.exe /S [/REMOVESETTINGS]
; 64-bit like the program (and so it runs where only 64-bit programs do, wine64 among them).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tavrin"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"

Name "Tavrin"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Tavrin"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails nevershow
ShowUninstDetails nevershow

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\tavrin.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Tavrin"
VIAddVersionKey "FileDescription" "Tavrin setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" ""

Section "Tavrin" SecProgram
    SectionIn RO
    SetOutPath "$INSTDIR"
    File "${STAGE}\tavrin.exe"
    File "${STAGE}\WebView2Loader.dll"
    ; An update replaces the page whole: a file the new version no longer has must not linger.
    RMDir /r "$INSTDIR\html"
    File /r "${STAGE}\html"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortCut "$SMPROGRAMS\Tavrin.lnk" "$INSTDIR\tavrin.exe" "" "$INSTDIR\tavrin.exe" 0

    ; Apps & features, for this user only.
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Tavrin"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tavrin.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0

    ; Installed again without the choice below: the program no longer starts with Windows.
    DeleteRegValue HKCU "${RUN_KEY}" "Tavrin"
SectionEnd

Section /o "Start with Windows" SecAutostart
    WriteRegStr HKCU "${RUN_KEY}" "Tavrin" '"$INSTDIR\tavrin.exe"'
SectionEnd

Function .onInit
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/AUTOSTART" $1
    ${IfNot} ${Errors}
        SectionSetFlags ${SecAutostart} ${SF_SELECTED}
    ${EndIf}
FunctionEnd

Section "un.Tavrin" UnSecProgram
    SectionIn RO
    Delete "$INSTDIR\tavrin.exe"
    Delete "$INSTDIR\WebView2Loader.dll"
    RMDir /r "$INSTDIR\html"
    Delete "$INSTDIR\uninstall.exe"
    Delete "$SMPROGRAMS\Tavrin.lnk"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    DeleteRegValue HKCU "${RUN_KEY}" "Tavrin"
SectionEnd

; The settings and alarms are the user's: kept unless asked for.
Section /o "un.Remove settings and alarms (tavrin.ini)" UnSecSettings
    Delete "$INSTDIR\tavrin.ini"
SectionEnd

Section "-un.Folder"
    ; Only once empty: what the user left in it stays.
    RMDir "$INSTDIR"
SectionEnd

Function un.onInit
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/REMOVESETTINGS" $1
    ${IfNot} ${Errors}
        SectionSetFlags ${UnSecSettings} ${SF_SELECTED}
    ${EndIf}
FunctionEnd
