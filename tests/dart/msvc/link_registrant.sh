#!/usr/bin/env bash
# The registrant compiled for MSVC's target (clang) and linked by lld-link against the import
# library that scripts/msvc-import-library.sh makes: the program must import the registration
# function from orvixsdk_plugin.dll.
#   link_registrant.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source_dir=$1 work=$2
mkdir -p "$work"
here=$(dirname "$0")
header=$source_dir/dart/orvixsdk/windows/include/orvixsdk/orvixsdk_plugin_c_api.h
"$source_dir/scripts/msvc-import-library.sh" "$header" orvixsdk_plugin.dll "$work/orvixsdk_plugin.lib"
clang++ --target=x86_64-pc-windows-msvc -ffreestanding -fno-exceptions -Wall -Werror -std=c++17 \
  -I "$source_dir/plugin/engine" -I "$source_dir/dart/orvixsdk/windows/include" \
  -c "$here/generated_plugin_registrant.cc" -o "$work/registrant.obj"
lld-link /nologo /nodefaultlib /entry:mainCRTStartup /subsystem:console "$work/registrant.obj" \
  "$work/orvixsdk_plugin.lib" /out:"$work/runner.exe"
imports=$(llvm-readobj --coff-imports "$work/runner.exe")
grep -q 'Name: orvixsdk_plugin.dll' <<<"$imports" || { echo "$imports" >&2; echo "no import of orvixsdk_plugin.dll" >&2; exit 1; }
grep -q 'Symbol: OrvixsdkPluginCApiRegisterWithRegistrar' <<<"$imports" || { echo "$imports" >&2; exit 1; }
echo "runner.exe imports OrvixsdkPluginCApiRegisterWithRegistrar from orvixsdk_plugin.dll"
