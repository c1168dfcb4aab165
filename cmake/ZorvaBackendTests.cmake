# Test programs built once per bridge backend (tests/support/Backend.h): on the D2XX
# simulator, and on Debian's libftdi1 over the stand-in libusb, where no D2XX library is
# on the program's path and the bridge falls back to libftdi.

# Links a program, or a library of one, with the simulator of a backend ("d2xx" or
# "libftdi") and the backend's part of the test support. Call it before any other linking of
# the target: the stand-in libusb must come before the system's, which libftdi1 brings, since
# of two libraries with the soname libusb-1.0.so.0 the linker keeps the first (and keeps
# both it is given when it runs without --as-needed, as under the sanitizers).
function(zorva_link_test_backend target backend)
  set(simulator_d2xx ftd2xx)
  set(simulator_libftdi usb_standin)
  target_link_libraries(${target} PRIVATE
      ${simulator_${backend}} zorva_sim_trace zorva_test_backend_${backend})
endfunction()

# One suite, both backends, from the same compiled objects: <name> on D2XX, its tests
# labelled backend-d2xx under their own names; <name>_libftdi, labelled backend-libftdi,
# its tests named "libftdi.<Suite>.<Test>". Each also runs the check that the bridge is
# the backend's.
#
# On Windows, D2XX only, registered as zorva_add_suite does.
#
#   zorva_add_backend_tests(<name> OBJECTS <object libraries> [LINK <libraries>]
#       [PROPERTIES <test properties>] [ONLY_ON_LIBFTDI <gtest filter>]
#       [EXCLUDE_ON_LIBFTDI <Suite.Test>...] [EXCLUDE_ON_WINDOWS <Suite.Test>...])
function(zorva_add_backend_tests name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "ONLY_ON_LIBFTDI"
      "OBJECTS;LINK;PROPERTIES;EXCLUDE_ON_LIBFTDI;EXCLUDE_ON_WINDOWS")
  if(WIN32)
    add_executable(${name})
    zorva_link_test_backend(${name} d2xx)
    target_link_libraries(${name} PRIVATE ${arg_OBJECTS} zorva_backend_check ${arg_LINK})
    zorva_add_suite(${name} EXCLUDE_ON_WINDOWS ${arg_EXCLUDE_ON_WINDOWS})
    return()
  endif()
  foreach(backend d2xx libftdi)
    set(target ${name})
    set(discovery)
    if(backend STREQUAL "libftdi")
      set(target ${name}_libftdi)
      set(discovery TEST_PREFIX "libftdi.")
      if(arg_ONLY_ON_LIBFTDI)
        list(APPEND discovery TEST_FILTER "${arg_ONLY_ON_LIBFTDI}")
      elseif(arg_EXCLUDE_ON_LIBFTDI)
        list(JOIN arg_EXCLUDE_ON_LIBFTDI ":" excluded)
        list(APPEND discovery TEST_FILTER "-${excluded}")
      endif()
    endif()
    add_executable(${target})
    zorva_link_test_backend(${target} ${backend})
    target_link_libraries(${target} PRIVATE ${arg_OBJECTS} zorva_backend_check ${arg_LINK})
    gtest_discover_tests(${target} ${discovery}
        PROPERTIES LABELS backend-${backend} ${arg_PROPERTIES})
  endforeach()
endfunction()

# A test program's cases: each a test of its own on Linux; on Windows the whole program one
# test, Windows.<name>, run under Wine from the simulator DLL's folder (where Windows looks
# first for ftd2xx.dll), without the cases named.
#
#   zorva_add_suite(<target> [EXCLUDE_ON_WINDOWS <Suite.Test>...])
function(zorva_add_suite target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "EXCLUDE_ON_WINDOWS")
  if(NOT WIN32)
    gtest_discover_tests(${target})
    return()
  endif()
  set(filter)
  if(arg_EXCLUDE_ON_WINDOWS)
    list(JOIN arg_EXCLUDE_ON_WINDOWS ":" excluded)
    set(filter --gtest_filter=-${excluded})
  endif()
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/sim)
  add_test(NAME Windows.${target} COMMAND ${target} ${filter})
  set_tests_properties(Windows.${target} PROPERTIES
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/sim LABELS windows)
endfunction()
