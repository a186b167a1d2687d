# Sourced by the Windows checks. system_imports_only OBJDUMP BINARY...:
# fails (status 1) when a binary imports a DLL that is not part of Windows,
# such as a C++ runtime, libgcc or winpthread that would have to go with it.
system_imports_only() {
  local objdump=$1 binary imports import status=0
  shift
  for binary in "$@"; do
    imports=$("$objdump" -p "$binary" | sed -n 's/^[[:space:]]*DLL Name: //p')
    echo "windows: $binary imports: $(echo $imports)"
    while read -r import; do
      case "${import,,}" in
        kernel32.dll | msvcrt.dll | ntdll.dll | advapi32.dll | user32.dll | shell32.dll | ws2_32.dll | mswsock.dll | ucrtbase.dll | api-ms-win-*.dll) ;;
        *) echo "windows: $binary imports $import, which is not a system DLL"; status=1 ;;
      esac
    done <<<"$imports"
  done
  return $status
}
