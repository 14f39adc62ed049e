@echo off
rem No cd: the task starts in C:\Windows\System32.
powershell -NoProfile -Command "Start-Sleep -Milliseconds (Get-Random -Maximum 540000)"
"@LINEPIK@" >>linepik.log 2>&1
