; Quinzola's installer: for the current user, no administrator rights, a Start-menu shortcut
; and an uninstaller. "/S" installs silently.
; makensis -DVERSAO=1.0.0 -DDIREITOS=<copyright line> -DORIGEM=<folder>
;          -DARQUIVOS=<install list> -DLISTA=<uninstall list> -DSAIDA=<setup.exe>
; The lists name ORIGEM's files one by one, in a fixed order; their times are stored as they are
; in ORIGEM, so the caller fixes those for a reproducible installer.
; A 64-bit installer for a 64-bit program; it also runs where no 32-bit layer is installed.
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!define CHAVE_DESINSTALAR "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quinzola"

Name "Quinzola"
OutFile "${SAIDA}"
InstallDir "$LOCALAPPDATA\Programs\Quinzola"
InstallDirRegKey HKCU "Software\Quinzola" "Pasta"
VIProductVersion "${VERSAO}.0"
VIAddVersionKey /LANG=1046 "ProductName" "Quinzola"
VIAddVersionKey /LANG=1046 "FileDescription" "Instalador do Quinzola"
VIAddVersionKey /LANG=1046 "FileVersion" "${VERSAO}"
VIAddVersionKey /LANG=1046 "ProductVersion" "${VERSAO}"
VIAddVersionKey /LANG=1046 "CompanyName" "Quinzola"
VIAddVersionKey /LANG=1046 "LegalCopyright" "${DIREITOS}"

!include "MUI2.nsh"
!include "FileFunc.nsh"
!define MUI_ICON "${ORIGEM}/quinzola.ico"
!define MUI_UNICON "${ORIGEM}/quinzola.ico"
!define MUI_FINISHPAGE_RUN "$INSTDIR\quinzola.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "PortugueseBR"

Section "Quinzola"
    SetShellVarContext current
    !include "${ARQUIVOS}"
    WriteUninstaller "$INSTDIR\desinstalar.exe"
    CreateShortcut "$SMPROGRAMS\Quinzola.lnk" "$INSTDIR\quinzola.exe" "" "$INSTDIR\quinzola.ico" 0
    WriteRegStr HKCU "Software\Quinzola" "Pasta" "$INSTDIR"
    WriteRegStr HKCU "${CHAVE_DESINSTALAR}" "DisplayName" "Quinzola"
    WriteRegStr HKCU "${CHAVE_DESINSTALAR}" "DisplayVersion" "${VERSAO}"
    WriteRegStr HKCU "${CHAVE_DESINSTALAR}" "Publisher" "Quinzola"
    WriteRegStr HKCU "${CHAVE_DESINSTALAR}" "DisplayIcon" "$INSTDIR\quinzola.ico"
    WriteRegStr HKCU "${CHAVE_DESINSTALAR}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${CHAVE_DESINSTALAR}" "UninstallString" '"$INSTDIR\desinstalar.exe"'
    WriteRegStr HKCU "${CHAVE_DESINSTALAR}" "QuietUninstallString" '"$INSTDIR\desinstalar.exe" /S'
    WriteRegDWORD HKCU "${CHAVE_DESINSTALAR}" "NoModify" 1
    WriteRegDWORD HKCU "${CHAVE_DESINSTALAR}" "NoRepair" 1
    ; Apps & features shows the size of what was installed, in KiB.
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    IntFmt $0 "0x%08X" $0
    WriteRegDWORD HKCU "${CHAVE_DESINSTALAR}" "EstimatedSize" "$0"
SectionEnd

Section "Uninstall"
    SetShellVarContext current
    Delete "$SMPROGRAMS\Quinzola.lnk"
    ; Only the files the installer put there: the folder may hold something of the user's.
    !include "${LISTA}"
    Delete "$INSTDIR\desinstalar.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${CHAVE_DESINSTALAR}"
    DeleteRegKey HKCU "Software\Quinzola"
SectionEnd
