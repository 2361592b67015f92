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
!include "WinMessages.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tavrin"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"

Name "Tavrin"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Tavrin"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails nevershow
ShowUninstDetails nevershow
; A file that cannot be written ends the install with an error; it is never skipped.
AllowSkipFiles off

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

; A clock running from this folder is asked to close, as when its own window is closed (it
; saves first), and waited for: its program file can be neither replaced nor removed while it
; runs. One that does not end in time stops the install or uninstall with a message and exit
; code 2, so that the old program is never left in place behind a success.
!macro CLOSE_RUNNING_CLOCK UN
Function ${UN}CloseRunningClock
    FindWindow $0 "TavrinProgram" "$INSTDIR\tavrin.exe"
    ${If} $0 != 0
        SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=5000
    ${EndIf}
    StrCpy $1 0
    ${Do}
        ${IfNot} ${FileExists} "$INSTDIR\tavrin.exe"
            ${Break}
        ${EndIf}
        ClearErrors
        FileOpen $2 "$INSTDIR\tavrin.exe" a
        ${IfNot} ${Errors}
            FileClose $2
            ${Break}
        ${EndIf}
        IntOp $1 $1 + 1
        ${If} $1 >= 150
            MessageBox MB_OK|MB_ICONSTOP "Tavrin is still running from $INSTDIR and did not close.$\r$\n$\r$\nClose it (Alt+F4 in its window) and run this again." /SD IDOK
            SetErrorLevel 2
            Quit
        ${EndIf}
        Sleep 200
    ${Loop}
FunctionEnd
!macroend
!insertmacro CLOSE_RUNNING_CLOCK ""
!insertmacro CLOSE_RUNNING_CLOCK "un."

Section "Tavrin" SecProgram
    SectionIn RO
    Call CloseRunningClock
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
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "The Tavrin developers"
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
    Call un.CloseRunningClock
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
    ; The web engine's data for the clock page (its storage, its caches).
    RMDir /r "$LOCALAPPDATA\Tavrin"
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
