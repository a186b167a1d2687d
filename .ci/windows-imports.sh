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

# documented_list DOC MARKER: the backquoted words of the paragraph that
# follows the line "<!-- MARKER -->" in DOC, sorted, one a line.
documented_list() {
  awk -v mark="<!-- $2 -->" '$0 == mark { on = 1; next } on && /^$/ { exit } on' "$1" |
    grep -oE '`[^`]+`' | tr -d '`' | sort -u
}

# imports_as_documented OBJDUMP BINARY DOC: fails (status 1) when the DLLs
# BINARY imports, as objdump -p shows them, are not those DOC lists after
# "<!-- imports of NAME -->" (NAME the binary's file name).
imports_as_documented() {
  local objdump=$1 binary=$2 doc=$3 imported listed
  imported=$("$objdump" -p "$binary" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort -u)
  listed=$(documented_list "$doc" "imports of $(basename "$binary")" | grep -i '\.dll$')
  if [ "$imported" != "$listed" ]; then
    echo "windows: $(basename "$binary") imports $(echo $imported), $doc lists $(echo $listed)"
    return 1
  fi
}
