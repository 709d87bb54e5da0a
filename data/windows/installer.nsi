; The installer of the Windows programs, built with Debian's makensis by scripts/package-windows:
;   makensis -DVERSION=1.2 -DSOURCE=<folder of the two programs and README.txt>
;            -DPATH_HELPER=<quorvane-path.exe> -DICON=<the programs' .ico> -DOUTPUT=<file>
; A 64-bit installer, as the programs are: it sees the 64-bit registry and program folder. It
; speaks the system's language, Chinese or English; its uninstaller speaks the installer's.
; Run silently (/S), it installs the programs; /ADDTOPATH also puts their folder on PATH.
;
; PATH is changed by quorvane-path.exe (src/winsetup), which the installer and the uninstaller
; each carry and run from their temporary folder: NSIS's own strings hold NSIS_MAX_STRLEN
; characters (1,024 in Debian's makensis), and a longer PATH read into one comes back empty or
; cut short. The helper reads and writes the value whole at any length, keeps its type
; (REG_EXPAND_SZ) and its variables unexpanded, adds the folder only when no entry names it,
; and takes off only the entries naming it; what it cannot read whole it leaves as it is.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include Sections.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvane"
!define ENVIRONMENT_KEY "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"
!define PUBLISHER "Quorvane developers"

Name "Quorvane ${VERSION}"
BrandingText "Quorvane ${VERSION}"
OutFile "${OUTPUT}"
InstallDir "$PROGRAMFILES64\Quorvane"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first is the one for a system whose language is neither.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"

LangString SectionPrograms ${LANG_ENGLISH} "Quorvane (the desktop program and quorvane-cli)"
LangString SectionPrograms ${LANG_SIMPCHINESE} "Quorvane（桌面程序与命令行程序 quorvane-cli）"
LangString SectionPath ${LANG_ENGLISH} "Add quorvane-cli to PATH"
LangString SectionPath ${LANG_SIMPCHINESE} "将 quorvane-cli 加入 PATH"
LangString PathNotChanged ${LANG_ENGLISH} "PATH could not be read or written whole, so the installer left it as it is. Add $INSTDIR to it by hand to use quorvane-cli from any folder."
LangString PathNotChanged ${LANG_SIMPCHINESE} "安装程序无法完整读写 PATH，故未作改动。如需在任意文件夹使用 quorvane-cli，请手动将 $INSTDIR 加入 PATH。"
LangString PathLeft ${LANG_ENGLISH} "PATH could not be read or written whole, so the uninstaller left it as it is. Remove $INSTDIR from it by hand."
LangString PathLeft ${LANG_SIMPCHINESE} "卸载程序无法完整读写 PATH，故未作改动。请手动将 $INSTDIR 从 PATH 中删除。"

Section "$(SectionPrograms)" SectionPrograms
  SectionIn RO
  ; Installed for every user of the machine, start menu entry included.
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${SOURCE}\quorvane.exe"
  File "${SOURCE}\quorvane-cli.exe"
  File "${SOURCE}\README.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\Quorvane.lnk" "$INSTDIR\quorvane.exe" "" "$INSTDIR\quorvane.exe" 0
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Quorvane ${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\quorvane.exe",0'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Installer Language" "$LANGUAGE"
SectionEnd

; Off unless chosen: PATH is the whole system's.
Section /o "$(SectionPath)" SectionPath
  InitPluginsDir
  File "/oname=$PLUGINSDIR\quorvane-path.exe" "${PATH_HELPER}"
  ; 0: added; 1: an entry names the folder already, and so the uninstaller leaves PATH alone
  ; too; anything else: PATH is as it was.
  ClearErrors
  ExecWait '"$PLUGINSDIR\quorvane-path.exe" add "$INSTDIR"' $0
  ${If} ${Errors}
    StrCpy $0 2
  ${EndIf}
  ${If} $0 == 0
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "Added To Path" 1
    ; Programs started from now on, the command prompt included, see the new PATH.
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
  ${ElseIf} $0 != 1
    MessageBox MB_OK|MB_ICONEXCLAMATION "$(PathNotChanged)" /SD IDOK
  ${EndIf}
SectionEnd

Function .onInit
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/ADDTOPATH" $1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SectionPath}
  ${EndIf}
FunctionEnd

Function un.onInit
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "Installer Language"
  ${If} $0 != ""
    StrCpy $LANGUAGE $0
  ${EndIf}
FunctionEnd

Section "Uninstall"
  SetShellVarContext all
  ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "Added To Path"
  ${If} $0 == 1
    ; Only the entries naming the folder go, each with one semicolon beside it: PATH is again
    ; what it was before the install, whatever else has changed in it since.
    InitPluginsDir
    File "/oname=$PLUGINSDIR\quorvane-path.exe" "${PATH_HELPER}"
    ClearErrors
    ExecWait '"$PLUGINSDIR\quorvane-path.exe" remove "$INSTDIR"' $0
    ${If} ${Errors}
      StrCpy $0 2
    ${EndIf}
    ${If} $0 == 0
      SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
    ${ElseIf} $0 != 1
      MessageBox MB_OK|MB_ICONEXCLAMATION "$(PathLeft)" /SD IDOK
    ${EndIf}
  ${EndIf}
  Delete "$SMPROGRAMS\Quorvane.lnk"
  Delete "$INSTDIR\quorvane.exe"
  Delete "$INSTDIR\quorvane-cli.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
