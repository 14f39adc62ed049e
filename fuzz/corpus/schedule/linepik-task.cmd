@echo off
rem A new LINEPIK screen, for Task Scheduler (schtasks), which starts a task
rem in C:\Windows\System32 and has no working-directory option: LINEPIK reads
rem LINEPIK.CFG from the current folder, so change to the screens' folder first.
rem Set below the screens' folder and where linepik.exe is.
set "SCREENS=C:\Screens"
set "LINEPIK=C:\linepik\linepik.exe"

cd /d "%SCREENS%"
if errorlevel 1 exit /b 1
rem A random delay of up to nine minutes: the draw depends on the time of day
rem alone, so runs at fixed times would pick among the same few lines every day.
rem Keep it shorter than the time between runs.
powershell -NoProfile -NonInteractive -Command "Start-Sleep -Milliseconds (Get-Random -Maximum 540000)"
rem Only the causes and warnings (standard error) go to linepik.log: the banner
rem and progress lines, 588 bytes a run, would grow it by megabytes a month.
"%LINEPIK%" >nul 2>>linepik.log
rem linepik.exe ends with 1 after a failed run, 0 otherwise: the task's status,
rem which Task Scheduler shows as its Last Run Result (0x1 for a failed run).
exit /b %errorlevel%
