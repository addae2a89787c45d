# The few functions through which every folder declares its library, tests and benchmarks.
#
#   ringwell_library(core_text SOURCES a.cpp b.cpp DEPENDS core_memory)
#       makes the static library ringwell_core_text; headers are included from src/ as "core/text/a.h".
#   ringwell_test(core_text LABEL core SOURCES a_test.cpp DEPENDS core_text)
#       makes the GoogleTest program tests/core_text_tests; each test carries the label. SERIAL runs its
#       tests two at a time, for those that measure sound or wait on peers in real time: each claims half
#       of the test presets' eight jobs. Their bounds are set by the sanitized builds, whose slowing is
#       larger than what a second such test costs an optimised one.
#   ringwell_bench(core_text SOURCES a_bench.cpp DEPENDS core_text)
#       makes the Google Benchmark program bench/core_text_bench.
# The tests and benchmarks link the HTTP transfers in, as the program's HTTP module holds them: they run
# from folders of their own, where the module is not.

function(ringwell_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;SYSTEM_DEPENDS" ${ARGN})
    set(target ringwell_${name})
    add_library(${target} STATIC ${ARG_SOURCES})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PRIVATE ringwell_warnings)
    foreach(dep IN LISTS ARG_DEPENDS)
        target_link_libraries(${target} PUBLIC ringwell_${dep})
    endforeach()
    if(ARG_SYSTEM_DEPENDS)
        target_link_libraries(${target} PUBLIC ${ARG_SYSTEM_DEPENDS})
    endif()
endfunction()

function(ringwell_test name)
    if(NOT RINGWELL_BUILD_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "SERIAL" "LABEL;TIMEOUT" "SOURCES;DEPENDS;SYSTEM_DEPENDS" ${ARGN})
    if(NOT ARG_LABEL)
        message(FATAL_ERROR "ringwell_test(${name}) needs a LABEL")
    endif()
    set(target ${name}_tests)
    add_executable(${target} ${ARG_SOURCES})
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${target} PRIVATE ringwell_warnings GTest::gtest GTest::gmock GTest::gtest_main
                                            ${ARG_SYSTEM_DEPENDS})
    foreach(dep IN LISTS ARG_DEPENDS)
        target_link_libraries(${target} PRIVATE ringwell_${dep})
    endforeach()
    # A test makes its web requests with the transfers linked in, not through the program's module.
    target_link_libraries(${target} PRIVATE ringwell_http_transfer)
    set(placement RUN_SERIAL FALSE)
    if(ARG_SERIAL)
        set(placement PROCESSORS 4)
    endif()
    # A test whose own bounds outlast the run's default time-out says so, so that it fails with its
    # findings rather than being killed without them.
    if(ARG_TIMEOUT)
        list(APPEND placement TIMEOUT ${ARG_TIMEOUT})
    endif()
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS ${ARG_LABEL} ${placement}
                         WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()

function(ringwell_bench name)
    if(NOT RINGWELL_BUILD_BENCH)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;SYSTEM_DEPENDS" ${ARGN})
    set(target ${name}_bench)
    add_executable(${target} ${ARG_SOURCES})
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
    # bench/ for the benchmarks' shared support, such as the rows of scripts/bench's table.
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/bench)
    target_link_libraries(${target} PRIVATE ringwell_warnings benchmark::benchmark ${ARG_SYSTEM_DEPENDS}
                                            ringwell_http_transfer)
    foreach(dep IN LISTS ARG_DEPENDS)
        target_link_libraries(${target} PRIVATE ringwell_${dep})
    endforeach()
endfunction()
