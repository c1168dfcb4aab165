# How the project's targets are put together.

# The compiler warnings every target of ours is built with.
add_library(zorva_warnings INTERFACE)
target_compile_options(zorva_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
    $<$<BOOL:${ZORVA_WERROR}>:-Werror>)

# Gives every compiled target defined in the calling directory the warnings above.
function(zorva_warn_directory_targets)
  get_property(targets DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      target_link_libraries(${target} PRIVATE zorva_warnings)
    endif()
  endforeach()
endfunction()

# A layer's headers are included as "<layer>/<file>.h" by the targets that link it, and by
# no other: each layer exports an include root of its own that holds only itself. A folder
# of a layer ("ui/history") does the same, so a folder sees only the folders it links.
function(zorva_export_include_root target layer scope)
  string(REPLACE "/" "-" root_name ${layer})
  set(root ${PROJECT_BINARY_DIR}/include/${root_name})
  get_filename_component(parent ${root}/${layer} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${layer} ${root}/${layer} SYMBOLIC)
  target_include_directories(${target} ${scope} ${root})
endfunction()
