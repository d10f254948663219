# kuv_glob_sources(VAR dir...): every .cpp below the given source folders.
function(kuv_glob_sources var)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND result ${found})
  endforeach()
  set(${var} ${result} PARENT_SCOPE)
endfunction()

# kuv_add_test_dir(NAME DIR LIBS...): one GoogleTest executable from every .cpp in DIR
# (peers/ and helper folders excluded), registered with CTest.
function(kuv_add_test_dir name dir)
  file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT found)
    return()
  endif()
  add_executable(${name} ${found})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE
    KUV_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KUV_BINARY_DIR="${CMAKE_BINARY_DIR}"
    KUV_PROGRAM_DIR="${KUV_PROGRAM_DIR}")
  set_target_properties(${name} PROPERTIES BUILD_RPATH "${CMAKE_BINARY_DIR}/platform")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "KUV_DISPLAY=headless")
endfunction()
