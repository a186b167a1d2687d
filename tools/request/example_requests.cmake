# Generates the C++ source that embeds the example requests, so that
# `tarn example MODE` prints exactly the files in examples/.
#   cmake -DEXAMPLES_DIR=... -DEXAMPLE_NAMES=iv,window -DOUTPUT=... -P example_requests.cmake
string(REPLACE "," ";" EXAMPLE_NAMES "${EXAMPLE_NAMES}")
set(body "")
foreach(name IN LISTS EXAMPLE_NAMES)
  file(READ "${EXAMPLES_DIR}/${name}.toml" text)
  string(FIND "${text}" ")tarn_example\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${name}.toml contains the text that ends the embedded literal")
  endif()
  string(APPEND body "    {\"${name}\", R\"tarn_example(${text})tarn_example\"},\n")
endforeach()
file(WRITE "${OUTPUT}.tmp"
"// Generated from examples/*.toml by tools/common/example_requests.cmake; do not edit.
#include \"request/request_file.hpp\"

namespace tarn_request {

std::span<const ExampleRequest> exampleRequests() {
    static const ExampleRequest examples[] = {
${body}    };
    return examples;
}

}  // namespace tarn_request
")
configure_file("${OUTPUT}.tmp" "${OUTPUT}" COPYONLY)
file(REMOVE "${OUTPUT}.tmp")
