; The Brevon installer: the programs with everything they need into Program Files, shortcuts in
; the Start menu, and an uninstaller that removes what was installed and leaves the user's files
; and options. makensis -DVERSION=... -DSTAGE=<folder with the programs> -DOUTFILE=... brevon.nsi
; A 64-bit installer for a 64-bit program: it runs where only 64-bit Windows programs do.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

Name "Brevon ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Brevon"
InstallDirRegKey HKLM "Software\Microsoft\Windows\CurrentVersion\Uninstall\Brevon" "InstallLocation"

!include "MUI2.nsh"
!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Spanish"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Brevon"

Section "Brevon"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  ; The list of installed files comes from the stage folder (files.nsh), so that the uninstaller
  ; removes exactly those.
  !include "${STAGE}\..\files.nsh"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateDirectory "$SMPROGRAMS\Brevon"
  CreateShortcut "$SMPROGRAMS\Brevon\Brevon.lnk" "$INSTDIR\brevon.exe"
  CreateShortcut "$SMPROGRAMS\Brevon\Brevon demo.lnk" "$INSTDIR\brevon-demo.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Brevon"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Korvel"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  !include "${STAGE}\..\unfiles.nsh"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Brevon\Brevon.lnk"
  Delete "$SMPROGRAMS\Brevon\Brevon demo.lnk"
  RMDir "$SMPROGRAMS\Brevon"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ; The options under HKCU\Software\Korvel\Brevon and the user's files stay.
SectionEnd
