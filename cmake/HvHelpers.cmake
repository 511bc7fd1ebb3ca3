# Build helpers shared by every folder. Sources are picked up by folder, so adding a file
# to a folder needs no change here.

# hv_library(NAME DIR [QT] [LINKS ...]): a static library from DIR/*.cpp (INTERFACE when empty).
function(hv_library name dir)
  cmake_parse_arguments(ARG "QT" "" "LINKS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX ".*/main\\.cpp$")
  if(ARG_QT)
    file(GLOB qrcs CONFIGURE_DEPENDS ${dir}/*.qrc)
    list(APPEND srcs ${qrcs})
  endif()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_LINKS})
  endif()
endfunction()

# hv_tests(DIR LINKS ...): DIR/*_test.cpp form one GoogleTest executable named after DIR;
# every DIR/*_qtest.cpp is a QtTest executable of its own, run offscreen.
function(hv_tests dir)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
  string(REPLACE "/" "_" stem "${rel}")
  string(REGEX REPLACE "^_+|_+$" "" stem "${stem}")
  set(runtime ${CMAKE_BINARY_DIR}/test-runtime)
  file(MAKE_DIRECTORY ${runtime})
  file(CHMOD ${runtime} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  set(env "QT_QPA_PLATFORM=offscreen;XDG_RUNTIME_DIR=${runtime};HV_SHARED_TESTDATA=${PROJECT_SOURCE_DIR}/../shared/testdata;HV_SOURCE_DIR=${PROJECT_SOURCE_DIR};LC_ALL=C.UTF-8")

  file(GLOB gtests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  if(gtests)
    add_executable(${stem}_tests ${gtests} ${PROJECT_SOURCE_DIR}/tests/support/test_environment.cpp)
    target_compile_definitions(${stem}_tests PRIVATE
      HV_TEST_SHARED_TESTDATA="${PROJECT_SOURCE_DIR}/../shared/testdata"
      HV_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    target_link_libraries(${stem}_tests PRIVATE ${ARG_LINKS} GTest::gtest_main GTest::gmock)
    target_include_directories(${stem}_tests PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
    gtest_discover_tests(${stem}_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                         TEST_PREFIX "${stem}." PROPERTIES ENVIRONMENT "${env}" TIMEOUT 900)
  endif()

  file(GLOB qtests CONFIGURE_DEPENDS ${dir}/*_qtest.cpp)
  foreach(src ${qtests})
    get_filename_component(base ${src} NAME_WE)
    add_executable(${base} ${src})
    target_link_libraries(${base} PRIVATE ${ARG_LINKS} Qt6::Test)
    target_include_directories(${base} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
    add_test(NAME ${stem}.${base} COMMAND ${base})
    set_tests_properties(${stem}.${base} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 900)
  endforeach()
endfunction()
