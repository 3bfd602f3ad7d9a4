# Helpers shared by the directory build files.

# station_library(NAME DIR [DEPS ...]): a static library from every .cpp in DIR.
function(station_library name dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
  endif()
  if(ARGN)
    if(srcs)
      target_link_libraries(${name} PUBLIC ${ARGN})
    else()
      target_link_libraries(${name} INTERFACE ${ARGN})
    endif()
  endif()
endfunction()

# station_test(NAME DIR [DEPS ...]): a GoogleTest executable from every .cpp in DIR,
# its tests registered with CTest; with a station edition among DEPS every test begins from the
# station's start state (ResetStationState). Tests run with the source tree and the shared
# fixtures known through the environment.
function(station_test name dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main)
  # A test program of the station begins every test from the station's start state.
  if("station30" IN_LIST ARGN OR "station14" IN_LIST ARGN)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/station/fresh_state.cpp)
  endif()
  target_compile_definitions(${name} PRIVATE
    STATION_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    STATION_BINARY_DIR="${PROJECT_BINARY_DIR}")
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "STATION_FIXTURES=${PROJECT_SOURCE_DIR}/../shared/fixtures;STATION_INSTALL=${STATION_FOLDER}")
endfunction()

# Generated sources must be made in the folder of the target that compiles them.
set(CONSOLE_FONT_DIR /usr/share/consolefonts CACHE PATH "Where console-data installs its fonts")
set(GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${GENERATED_DIR})

# station_console_font(HEIGHT SYMBOL): the code page 865 font of that height as a C++ array.
function(station_console_font height symbol)
  set(out ${GENERATED_DIR}/font_cp865_8x${height}.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${GENERATED_DIR}
    COMMAND psf2cpp ${CONSOLE_FONT_DIR}/cp865-8x${height}.psf.gz ${out} ${symbol}
    DEPENDS psf2cpp ${CONSOLE_FONT_DIR}/cp865-8x${height}.psf.gz
    COMMENT "Generating the code page 865 8x${height} font")
  set(${symbol}_SOURCE ${out} PARENT_SCOPE)
endfunction()


# station_include_check(TARGET FILES ALLOWED): a target that fails the build when one of FILES
# includes a header of the project that does not begin with one of the ALLOWED prefixes
# (cmake/check_includes.cmake). It runs again whenever one of the files changes; the libraries
# made of the files depend on it.
set(STATION_PROJECT_DIRS apps bench common freqscan fuzz ifadjust pc setup station tests tools
  CACHE INTERNAL "The project's top folders, whose headers the include checks look at")
function(station_include_check target files allowed)
  set(list ${CMAKE_CURRENT_BINARY_DIR}/${target}.cmake)
  file(WRITE ${list}.in "set(CHECK_NAME \"${target}\")\nset(CHECK_FILES \"${files}\")\n"
    "set(CHECK_ALLOWED \"${allowed}\")\nset(CHECK_PROJECT_DIRS \"${STATION_PROJECT_DIRS}\")\n")
  configure_file(${list}.in ${list} COPYONLY)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DCHECK_LIST=${list} -DCHECK_STAMP=${stamp} -P ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake
    DEPENDS ${files} ${list} ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake
    COMMENT "Checking the includes of ${target}" VERBATIM)
  add_custom_target(${target} DEPENDS ${stamp})
endfunction()
