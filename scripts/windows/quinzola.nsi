; Quinzola's installer: for the current user, no administrator rights, a Start-menu shortcut
; and an uninstaller. "/S" installs silently. Installed over an earlier version (or the same one),
; it first runs the earlier uninstaller, which removes exactly the files that version put there,
; then installs: one Apps & features entry, at the new version, and no file only the old one had.
; While Quinzola runs from the folder, the installer and the uninstaller ask the player to close
; it (Retry or Cancel) before they touch anything; with /S they end at once with exit code 32
; (ERROR_SHARING_VIOLATION) and change nothing.
; makensis -DVERSAO=1.0.0 -DDIREITOS=<copyright line> -DORIGEM=<folder>
;          -DARQUIVOS=<install list> -DLISTA=<uninstall list> -DSAIDA=<setup.exe>
;          -DICONE=<the program file's icon, every size up to 256 pixels>
; The lists name ORIGEM's files one by one, in a fixed order; their times are stored as they are
; in ORIGEM, so the caller fixes those for a reproducible installer.
; A 64-bit installer for a 64-bit program; it also runs where no 32-bit layer is installed.
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

; The uninstaller signed (scripts/sign-windows), so that the Apps & features entry's uninstall has
; the installer's publisher: -DDESINSTALADOR_SAIDA=<file> copies the uninstaller makensis has
; just made to that file; -DDESINSTALADOR_ASSINADO=<file> puts that same uninstaller, signed, in
; its place. Without either, the installer is made as it always was.
!ifdef DESINSTALADOR_SAIDA
    !uninstfinalize 'cp -- "%1" "${DESINSTALADOR_SAIDA}"' = 0
!else ifdef DESINSTALADOR_ASSINADO
    !uninstfinalize 'cp -- "${DESINSTALADOR_ASSINADO}" "%1"' = 0
!endif

!define CHAVE_DESINSTALAR "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quinzola"
!define ERRO_PROGRAMA_ABERTO 32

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
!include "LogicLib.nsh"
!define MUI_ICON "${ICONE}"
!define MUI_UNICON "${ICONE}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\quinzola.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "PortugueseBR"

; ESPERAR_FECHADO FOLDER TEXT: returns once no running program holds FOLDER\quinzola.exe (Windows
; refuses to open a running program for writing); until then asks with TEXT, Retry or Cancel. A
; cancel, or /S, ends the installer or uninstaller with ERRO_PROGRAMA_ABERTO.
!macro ESPERAR_FECHADO PASTA TEXTO
    ${Do}
        ${IfNot} ${FileExists} "${PASTA}\quinzola.exe"
            ${Break}
        ${EndIf}
        ClearErrors
        FileOpen $R9 "${PASTA}\quinzola.exe" a
        ${IfNot} ${Errors}
            FileClose $R9
            ${Break}
        ${EndIf}
        ${IfNot} ${Cmd} `MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${TEXTO}" /SD IDCANCEL IDRETRY`
            SetErrorLevel ${ERRO_PROGRAMA_ABERTO}
            Quit
        ${EndIf}
    ${Loop}
!macroend

Section "Quinzola"
    SetShellVarContext current
    !insertmacro ESPERAR_FECHADO "$INSTDIR" "O Quinzola está aberto. Feche-o e clique em Repetir para continuar, ou em Cancelar para sair sem instalar nada."
    ; An earlier install, wherever it is: its own uninstaller, run in place (_?=) and waited for,
    ; removes what it installed, its shortcut and its entry.
    ReadRegStr $R0 HKCU "${CHAVE_DESINSTALAR}" "InstallLocation"
    ${If} $R0 != ""
    ${AndIf} ${FileExists} "$R0\desinstalar.exe"
        !insertmacro ESPERAR_FECHADO "$R0" "O Quinzola está aberto. Feche-o e clique em Repetir para continuar, ou em Cancelar para sair sem instalar nada."
        DetailPrint "Removendo a versão anterior de $R0"
        ExecWait '"$R0\desinstalar.exe" /S _?=$R0' $R1
        ${If} $R1 != 0
            DetailPrint "O desinstalador anterior terminou com o código $R1"
        ${EndIf}
        Delete "$R0\desinstalar.exe"
        RMDir "$R0"
    ${EndIf}
    !include "${ARQUIVOS}"
    WriteUninstaller "$INSTDIR\desinstalar.exe"
    ; The program file's own icon, every size up to 256 pixels; quinzola.ico is the window's.
    CreateShortcut "$SMPROGRAMS\Quinzola.lnk" "$INSTDIR\quinzola.exe" "" "$INSTDIR\quinzola.exe" 0
    WriteRegStr HKCU "Software\Quinzola" "Pasta" "$INSTDIR"
    WriteRegStr HKCU "${CHAVE_DESINSTALAR}" "DisplayName" "Quinzola"
    WriteRegStr HKCU "${CHAVE_DESINSTALAR}" "DisplayVersion" "${VERSAO}"
    WriteRegStr HKCU "${CHAVE_DESINSTALAR}" "Publisher" "Quinzola"
    WriteRegStr HKCU "${CHAVE_DESINSTALAR}" "DisplayIcon" "$INSTDIR\quinzola.exe,0"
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
    !insertmacro ESPERAR_FECHADO "$INSTDIR" "O Quinzola está aberto. Feche-o e clique em Repetir para continuar, ou em Cancelar para sair sem desinstalar nada."
    Delete "$SMPROGRAMS\Quinzola.lnk"
    ; Only the files the installer put there: the folder may hold something of the user's.
    !include "${LISTA}"
    Delete "$INSTDIR\desinstalar.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${CHAVE_DESINSTALAR}"
    DeleteRegKey HKCU "Software\Quinzola"
SectionEnd
