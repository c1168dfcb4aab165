# The simulator's suites, the same programs on Linux and on Windows (tests/windows):
# sim_tests calls the simulator alone, through its exported functions; sim_tester_tests
# drives it with the tester's own bridge binding, search, loader and calibration read,
# end to end. Registered by zorva_add_suite / zorva_add_backend_tests.
set(sim_tests_dir ${CMAKE_CURRENT_LIST_DIR})

add_library(sim_test_support STATIC
    ${sim_tests_dir}/SimFixture.cpp ${sim_tests_dir}/SimFixture.h ${sim_tests_dir}/SimEntryPoints.h)
set_target_properties(sim_test_support PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
target_include_directories(sim_test_support PUBLIC ${sim_tests_dir})
target_link_libraries(sim_test_support PUBLIC sim_test_common zorva_test_support ftd2xx GTest::gtest)

add_executable(sim_tests)
target_sources(sim_tests PRIVATE
    ${sim_tests_dir}/SimCommandStreamTest.cpp
    ${sim_tests_dir}/SimDevicesTest.cpp
    ${sim_tests_dir}/SimEnvironmentTest.cpp
    ${sim_tests_dir}/SimFaultsTest.cpp
    ${sim_tests_dir}/SimMpsseTest.cpp
    ${sim_tests_dir}/SimPinFaultsTest.cpp
    ${sim_tests_dir}/SimQueueTest.cpp
    ${sim_tests_dir}/SimReplugTest.cpp
    ${sim_tests_dir}/SimRobustnessTest.cpp
    ${sim_tests_dir}/SimSupplyFaultsTest.cpp
    ${sim_tests_dir}/SimTimingTest.cpp
    ${sim_tests_dir}/SimTraceTest.cpp
)
set_target_properties(sim_tests PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
target_link_libraries(sim_tests PRIVATE sim_test_support GTest::gtest_main)

# The simulator's record of calls, as a class of its own (the libraries hide it).
add_executable(sim_trace_record_tests ${sim_tests_dir}/TraceRecordTest.cpp ${PROJECT_SOURCE_DIR}/sim/Trace.cpp)
set_target_properties(sim_trace_record_tests PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
target_include_directories(sim_trace_record_tests PRIVATE ${PROJECT_SOURCE_DIR}/sim)
target_link_libraries(sim_trace_record_tests PRIVATE GTest::gtest_main)

if(ZORVA_FPGA_IMAGE)
    set(placeholder 0)
else()
    set(placeholder 1)
endif()
add_library(sim_tester_test_cases OBJECT ${sim_tests_dir}/SimTesterTest.cpp)
set_target_properties(sim_tester_test_cases PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
target_link_libraries(sim_tester_test_cases PUBLIC
    sim_test_common bridge link platform zorva_fpga_image zorva_test_support zorva_sim_api
    GTest::gtest)
# On Windows the programs sit beside the DLL, which is found by its name there.
if(WIN32)
    set(lin_library $<TARGET_FILE_NAME:lin_ftd2xx>)
else()
    set(lin_library $<TARGET_FILE:lin_ftd2xx>)
endif()
target_compile_definitions(sim_tester_test_cases PRIVATE
    ZSIM_LIN_LIBRARY="${lin_library}" ZORVA_PLACEHOLDER_IMAGE=${placeholder})
add_dependencies(sim_tester_test_cases lin_ftd2xx)
