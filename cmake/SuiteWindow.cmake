# The windows of the windowed programs (Qt 6 Widgets), one library per subsystem, and their
# tests on Qt's offscreen platform.
#
# suite_window(<subsystem> [MODULE <name> <source>]): the library <subsystem>_window from
# <subsystem>/window/*.cpp, on the subsystem's library, Qt Widgets and the per-user settings
# store. With MODULE, window/<source> stays out of the library and becomes the loadable module
# <name> beside the programs (and installed with them), which the program loads only for a run
# with a window, so its other runs never load Qt. Called from the subsystem's CMakeLists.txt.
#
# suite_window_tests(<subsystem>): one QtTest program per tests/<subsystem>/window/*.cpp (each
# has its own QTEST_MAIN), named <subsystem>_window_<file>, run offscreen by ctest. Called from
# tests/CMakeLists.txt.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)

function(suite_window subsystem)
  cmake_parse_arguments(W "" "" "MODULE" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/window/*.cpp)
  if(W_MODULE)
    list(GET W_MODULE 0 _module)
    list(GET W_MODULE 1 _module_src)
    list(REMOVE_ITEM _src ${CMAKE_CURRENT_SOURCE_DIR}/window/${_module_src})
  endif()
  file(GLOB _hdr CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/window/*.h)
  add_library(${subsystem}_window STATIC ${_src} ${_hdr})
  set_target_properties(${subsystem}_window PROPERTIES AUTOMOC ON)
  target_include_directories(${subsystem}_window PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${subsystem}_window PUBLIC "$<LINK_LIBRARY:WHOLE_ARCHIVE,${subsystem}>"
                        platform_settings Qt6::Widgets)
  if(W_MODULE)
    add_library(${_module} MODULE window/${_module_src})
    set_target_properties(${_module} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/programs)
    target_link_libraries(${_module} PRIVATE ${subsystem}_window)
    install(TARGETS ${_module} LIBRARY DESTINATION Home/vk)
  endif()
endfunction()

function(suite_window_tests subsystem)
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${subsystem}/window/*.cpp)
  foreach(_test ${_tests})
    get_filename_component(_base ${_test} NAME_WE)
    set(_name ${subsystem}_window_${_base})
    add_executable(${_name} ${_test} ${CMAKE_CURRENT_SOURCE_DIR}/support/TestSupport.cpp)
    set_target_properties(${_name} PROPERTIES AUTOMOC ON)
    target_include_directories(${_name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${_name} PRIVATE ${subsystem}_window Qt6::Test GTest::gtest)
    target_compile_definitions(${_name} PRIVATE
      SUITE_BIN_DIR="${CMAKE_BINARY_DIR}/programs"
      SUITE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    add_test(NAME ${_name} COMMAND ${_name})
    set_tests_properties(${_name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
  endforeach()
endfunction()
