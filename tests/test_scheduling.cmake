# Read by CTest after the discovered test lists. The mixing-pool tests keep every processor busy
# with real-time threads that spin between passes; beside them, tests that depend on timing
# (real-time audio, a virtual X server and the program on it) starve. They run alone, and so do
# the tests that play audio in real time for a measured while.
get_cmake_property(kuv_variables VARIABLES)
foreach(kuv_list IN LISTS kuv_variables)
  if(kuv_list MATCHES "^test_.*_TESTS$")
    foreach(kuv_test IN LISTS ${kuv_list})
      if(kuv_test MATCHES "^(MixThreadsTest|RealtimeTest)\\.")
        set_tests_properties(${kuv_test} PROPERTIES RUN_SERIAL TRUE)
      endif()
    endforeach()
  endif()
endforeach()
