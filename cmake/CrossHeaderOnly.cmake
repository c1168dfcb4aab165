# Debian's nlohmann-json3-dev and libtomlplusplus-dev are headers only: a cross build takes
# those headers alone, through folders that hold nothing else, never the rest of the build
# machine's /usr/include. Defines the targets find_package would.
function(zorva_cross_header_only target header_dir)
  string(MAKE_C_IDENTIFIER ${target} folder)
  set(narrow ${CMAKE_BINARY_DIR}/include/${folder})
  file(MAKE_DIRECTORY ${narrow})
  get_filename_component(name ${header_dir} NAME)
  file(CREATE_LINK ${header_dir} ${narrow}/${name} SYMBOLIC)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${target} SYSTEM INTERFACE ${narrow})
endfunction()

zorva_cross_header_only(nlohmann_json::nlohmann_json /usr/include/nlohmann)
zorva_cross_header_only(tomlplusplus::tomlplusplus /usr/include/toml++)
# The whole parser in the sources that include it: there is no library built for Windows.
target_compile_definitions(tomlplusplus::tomlplusplus INTERFACE TOML_HEADER_ONLY=1)
