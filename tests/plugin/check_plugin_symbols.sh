#!/usr/bin/env bash
# The plugin library imports from the engine only the desktop C API, and exports only its
# registration and frame functions.
set -euo pipefail
library=$1
allowed_imports='^(FlutterDesktopRegistrarGetTextureRegistrar|FlutterDesktopTextureRegistrar(RegisterExternalTexture|UnregisterExternalTexture|MarkExternalTextureFrameAvailable)|FlutterDesktopPluginRegistrarGetMessenger|FlutterDesktopPluginRegistrarSetDestructionHandler|FlutterDesktopMessengerSend|FlutterDesktopMessengerSendWithReply|FlutterDesktopMessengerSendResponse|FlutterDesktopMessengerSetCallback|FlutterDesktopMessengerAddRef|FlutterDesktopMessengerRelease|FlutterDesktopMessengerIsAvailable|FlutterDesktopMessengerLock|FlutterDesktopMessengerUnlock)$'
if [[ $library == *.dll ]]; then
  # A Windows DLL: its import table from flutter_windows.dll and its export table.
  table=$(x86_64-w64-mingw32-objdump -p "$library")
  imports=$(awk '/DLL Name:/ {on = ($3 == "flutter_windows.dll"); next} on && NF == 0 {on = 0} on && $1 != "vma:" {print $3}' <<<"$table")
  exported() { awk '/\[Ordinal\/Name Pointer\] Table/ {on = 1; next} on && NF == 0 {on = 0} on {print $NF}' <<<"$table"; }
else
  imports=$(nm -D --undefined-only "$library" | awk '{print $2}' | grep -i flutter || true)
  exported() { nm -D --defined-only "$library" | awk '{print $3}'; }
fi
if [[ -z "$imports" ]]; then
  echo "no engine imports found" >&2
  exit 1
fi
if grep -v -E "$allowed_imports" <<< "$imports"; then
  echo "unexpected engine imports above" >&2
  exit 1
fi
exports=$(exported | sort | tr '\n' ' ')
expected="OrvixsdkPluginCApiRegisterWithRegistrar allocateImageBuffer freeImageBuffer getImageFromCamera getImageIntoBuffer "
if [[ "$exports" != "$expected" ]]; then
  echo "exports: $exports" >&2
  echo "expected: $expected" >&2
  exit 1
fi
echo "plugin symbols as expected"
