#!/usr/bin/env bash
# The plugin library imports from the engine only the desktop C API, and exports only its
# registration and frame functions.
set -euo pipefail
library=$1
allowed_imports='^(FlutterDesktopPluginRegistrarGetMessenger|FlutterDesktopPluginRegistrarSetDestructionHandler|FlutterDesktopMessengerSend|FlutterDesktopMessengerSendWithReply|FlutterDesktopMessengerSendResponse|FlutterDesktopMessengerSetCallback|FlutterDesktopMessengerAddRef|FlutterDesktopMessengerRelease|FlutterDesktopMessengerIsAvailable|FlutterDesktopMessengerLock|FlutterDesktopMessengerUnlock)$'
imports=$(nm -D --undefined-only "$library" | awk '{print $2}' | grep -i flutter || true)
if [[ -z "$imports" ]]; then
  echo "no engine imports found" >&2
  exit 1
fi
if grep -v -E "$allowed_imports" <<< "$imports"; then
  echo "unexpected engine imports above" >&2
  exit 1
fi
exports=$(nm -D --defined-only "$library" | awk '{print $3}' | sort | tr '\n' ' ')
expected="OrvixsdkPluginCApiRegisterWithRegistrar allocateImageBuffer freeImageBuffer getImageFromCamera getImageIntoBuffer "
if [[ "$exports" != "$expected" ]]; then
  echo "exports: $exports" >&2
  echo "expected: $expected" >&2
  exit 1
fi
echo "plugin symbols as expected"
