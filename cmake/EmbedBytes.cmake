# Writes a C++ source holding a file's bytes as an array, so a program carries the file
# without a resource system: cmake -DINPUT=file -DOUTPUT=file.cpp -DSYMBOL=name -P EmbedBytes.cmake
# The source defines `const uint8_t SYMBOL[]` and `const size_t SYMBOL_size`.
foreach(required INPUT OUTPUT SYMBOL)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "EmbedBytes.cmake needs -D${required}=...")
  endif()
endforeach()

file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
if(size EQUAL 0)
  # An array cannot be empty; the size says there is nothing.
  set(body "0x00")
else()
  # Sixteen bytes a line keeps the source readable in a diff of two images.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
  string(REPEAT "0x..," 16 line)
  string(REGEX REPLACE "(${line})" "\\1\n    " body "${body}")
endif()

file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT}; do not edit.
#include <cstddef>
#include <cstdint>

extern const uint8_t ${SYMBOL}[];
extern const size_t ${SYMBOL}_size;
const uint8_t ${SYMBOL}[] = {
    ${body}
};
const size_t ${SYMBOL}_size = ${size};
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
