; The installer of the Windows programs, built with Debian's makensis by scripts/package-windows:
;   makensis -DVERSION=1.2 -DSOURCE=<folder of the two programs and README.txt> -DOUTPUT=<file>
; A 64-bit installer, as the programs are: it sees the 64-bit registry and program folder.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

Name "Quorvane ${VERSION}"
OutFile "${OUTPUT}"
InstallDir "$PROGRAMFILES64\Quorvane"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Quorvane"
  ; Installed for every user of the machine, start menu entry included.
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${SOURCE}\quorvane.exe"
  File "${SOURCE}\quorvane-cli.exe"
  File "${SOURCE}\README.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\Quorvane.lnk" "$INSTDIR\quorvane.exe"
  WriteRegStr HKLM "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvane" "DisplayName" "Quorvane ${VERSION}"
  WriteRegStr HKLM "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvane" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvane" "UninstallString" '"$INSTDIR\uninstall.exe"'
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\Quorvane.lnk"
  Delete "$INSTDIR\quorvane.exe"
  Delete "$INSTDIR\quorvane-cli.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvane"
SectionEnd
