# The programmer object, the bench rules, the self-test and the bench against the
# simulator, once per bridge backend: each operation's writes byte by byte, and the
# bench's events in the order of the wire. The same program on Linux and on Windows
# (tests/windows).
set(link_tests_dir ${CMAKE_CURRENT_LIST_DIR})
if(ZORVA_FPGA_IMAGE)
  set(placeholder 0)
else()
  set(placeholder 1)
endif()
add_library(link_sim_test_cases OBJECT
    ${link_tests_dir}/ProgrammerTest.cpp
    ${link_tests_dir}/BenchRulesTest.cpp
    ${link_tests_dir}/SelfTestTest.cpp
    ${link_tests_dir}/BenchTest.cpp
    ${link_tests_dir}/BenchWavesTest.cpp
    ${link_tests_dir}/BenchSelfTestTest.cpp
    ${link_tests_dir}/SetupBenchTest.cpp
    ${link_tests_dir}/ReconnectTest.cpp
)
set_target_properties(link_sim_test_cases PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
target_link_libraries(link_sim_test_cases PUBLIC zorva_link_fixture GTest::gtest)
target_compile_definitions(link_sim_test_cases PRIVATE ZORVA_PLACEHOLDER_IMAGE=${placeholder})
