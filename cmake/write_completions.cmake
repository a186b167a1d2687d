# Writes DIR/tarn (bash) and DIR/_tarn (zsh) with `TARN completion SHELL`.
foreach(pair "bash;tarn" "zsh;_tarn")
  list(GET pair 0 shell)
  list(GET pair 1 name)
  execute_process(COMMAND ${TARN} completion ${shell} OUTPUT_FILE ${DIR}/${name} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "tarn completion ${shell} failed: ${status}")
  endif()
endforeach()
