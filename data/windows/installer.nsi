; The installer of the Windows programs, built with Debian's makensis by scripts/package-windows:
;   makensis -DVERSION=1.2 -DSOURCE=<folder of the two programs and README.txt>
;            -DICON=<the programs' .ico> -DOUTPUT=<file>
; A 64-bit installer, as the programs are: it sees the 64-bit registry and program folder. It
; speaks the system's language, Chinese or English; its uninstaller speaks the installer's.
; Run silently (/S), it installs the programs; /ADDTOPATH also puts their folder on PATH.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include Sections.nsh
!include StrFunc.nsh
${StrRep}
${UnStrRep}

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
LangString PathTooLong ${LANG_ENGLISH} "PATH is too long for this installer to change safely; it is left as it is. Add $INSTDIR to it by hand to use quorvane-cli from any folder."
LangString PathTooLong ${LANG_SIMPCHINESE} "PATH 太长，安装程序无法安全地修改它，故未作改动。如需在任意文件夹使用 quorvane-cli，请手动将 $INSTDIR 加入 PATH。"
LangString PathLeft ${LANG_ENGLISH} "PATH is too long for this uninstaller to change safely; it is left as it is. Remove $INSTDIR from it by hand."
LangString PathLeft ${LANG_SIMPCHINESE} "PATH 太长，卸载程序无法安全地修改它，故未作改动。请手动将 $INSTDIR 从 PATH 中删除。"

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
  ; PATH as stored, its variables unexpanded.
  ReadRegStr $0 HKLM "${ENVIRONMENT_KEY}" "Path"
  ; This installer's strings hold NSIS_MAX_STRLEN - 1 characters: a longer PATH would come
  ; back cut short, and be written so.
  StrLen $1 $0
  StrLen $2 $INSTDIR
  IntOp $1 $1 + $2
  IntOp $1 $1 + 2
  ${If} $1 >= ${NSIS_MAX_STRLEN}
    MessageBox MB_OK|MB_ICONEXCLAMATION "$(PathTooLong)" /SD IDOK
    Return
  ${EndIf}
  ; Is the folder on it already? Then it is left alone, and the uninstaller leaves it too.
  ${StrRep} $1 ";$0;" ";$INSTDIR;" ";"
  ${If} $1 != ";$0;"
    Return
  ${EndIf}
  ${If} $0 == ""
    StrCpy $0 "$INSTDIR"
  ${Else}
    StrCpy $1 $0 1 -1
    ${If} $1 != ";"
      StrCpy $0 "$0;"
    ${EndIf}
    StrCpy $0 "$0$INSTDIR"
  ${EndIf}
  WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "Added To Path" 1
  ; Programs started from now on, the command prompt included, see the new PATH.
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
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
    ReadRegStr $0 HKLM "${ENVIRONMENT_KEY}" "Path"
    ; A PATH that may have been cut short is not written back.
    StrLen $1 $0
    IntOp $1 $1 + 2
    ${If} $1 >= ${NSIS_MAX_STRLEN}
      MessageBox MB_OK|MB_ICONEXCLAMATION "$(PathLeft)" /SD IDOK
    ${Else}
      ; Every entry of the folder goes; the semicolons around PATH are taken off again.
      ${UnStrRep} $0 ";$0;" ";$INSTDIR;" ";"
      StrCpy $0 $0 "" 1
      StrCpy $0 $0 -1
      WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" $0
      SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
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
