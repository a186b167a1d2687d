# Run by cpack (CPACK_PRE_BUILD_SCRIPTS) on the staged files before they
# are packed: every program and library stripped as Debian's dh_strip
# strips, the symbols and debug sections gone, and with them the
# compilers' .comment and .note sections (ELF); the Windows programs and
# DLL without their symbols and DWARF (PE, each by the strip of its
# architecture). Exported names stay: they live in the dynamic symbol
# table (ELF) or the export table (PE).
file(GLOB_RECURSE staged LIST_DIRECTORIES false ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*)
foreach(file IN LISTS staged)
  if(IS_SYMLINK ${file})
    continue()
  endif()
  file(READ ${file} magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    set(command ${CPACK_TARN_STRIP} --remove-section=.comment --remove-section=.note)
    if(file MATCHES "\\.so(\\.[0-9]+)*$")
      list(APPEND command --strip-unneeded)
    endif()
  elseif(magic MATCHES "^4d5a" AND file MATCHES "\\.(exe|dll)$")
    file(READ ${file} pe_offset OFFSET 60 LIMIT 4 HEX)
    # The machine field after the "PE\0\0" signature: 4c01 for i386.
    string(SUBSTRING ${pe_offset} 0 2 low)
    string(SUBSTRING ${pe_offset} 2 2 high)
    math(EXPR offset "0x${high}${low} + 4")
    file(READ ${file} machine OFFSET ${offset} LIMIT 2 HEX)
    if(machine STREQUAL "4c01")
      set(command ${CPACK_TARN_STRIP_I386} --strip-all)
    else()
      set(command ${CPACK_TARN_STRIP} --strip-all)
    endif()
  else()
    continue()
  endif()
  execute_process(COMMAND ${command} ${file} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${command} ${file} failed")
  endif()
endforeach()
