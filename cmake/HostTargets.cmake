# expose_headers(TARGET): TARGET and whatever links it include TARGET's headers
# as "FOLDER/Name.h", FOLDER being the name of the target's source folder,
# from an include root that holds that one folder and nothing else. A library
# therefore sees only its own headers and those of the libraries it links: an
# include across the layering does not compile.
function(expose_headers target)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# add_host_plugin(NAME SOURCES...): a plug-in the host loads at run time,
# NAME.so in PLUGIN_DIR, compiled against the plug-in API's headers alone and
# linked against its libraries (host/sdk) with undefined symbols refused, so
# that an include of a host header fails to compile and a call of anything the
# API does not hold fails the build rather than the load; installed with the
# program (cmake/Install.cmake) unless it is one of the examples. The
# installed SDK has a function of the same name for plug-ins built outside
# the tree (cmake/patchhostConfig.cmake).
function(add_host_plugin name)
  add_library(${name} MODULE ${ARGN})
  target_link_libraries(${name} PRIVATE patchhost_sdk)
  refuse_undefined_symbols(${name})
  set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${PLUGIN_DIR})
  set_property(GLOBAL APPEND PROPERTY HOST_PLUGINS ${name})
  if(NOT CMAKE_CURRENT_SOURCE_DIR MATCHES "^${CMAKE_SOURCE_DIR}/examples/")
    set_property(GLOBAL APPEND PROPERTY HOST_INSTALLED_PLUGINS ${name})
  endif()
endfunction()

# Clang leaves its sanitizers' runtime to the program, which a library
# cannot name: its sanitized builds (make fuzz) link plug-ins as they are.
function(refuse_undefined_symbols target)
  if(NOT (SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang"))
    target_link_options(${target} PRIVATE -Wl,-z,defs)
  endif()
endfunction()

# add_host_plugin_test(NAME SOURCES... PLUGIN TARGET [LOADED]): a test
# program of a plug-in's module without the host program, which ctest runs,
# built from SOURCES and linked against the plug-in API's libraries; the test
# includes "patchhost/testing.h". It is built with the plug-in's own sources,
# whose REGISTER_MODULE registers the class as the program starts; with
# LOADED, without them: the test loads the plug-in's library as the host
# does, from PLUGIN_FILE, its path (loadPluginAsHost). The installed SDK has
# a function of the same name.
function(add_host_plugin_test name)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(T "LOADED" "PLUGIN" "" ${ARGN})
  set(plugin_sources)
  if(NOT T_LOADED)
    get_target_property(plugin_sources ${T_PLUGIN} SOURCES)
  endif()
  add_executable(${name} ${T_UNPARSED_ARGUMENTS} ${plugin_sources})
  target_link_libraries(${name} PRIVATE patchhost_sdk)
  target_compile_definitions(${name} PRIVATE PLUGIN_FILE="$<TARGET_FILE:${T_PLUGIN}>")
  add_dependencies(${name} ${T_PLUGIN})
  add_test(NAME ${name} COMMAND ${name})
endfunction()

# add_host_test(NAME SOURCES... [LIBS libs...]): a GoogleTest program run by
# ctest, which knows where the plug-ins and the source tree are and has the
# shared test helpers of host/testing (e.g. "testing/TempFolder.h") and the
# host's side of the modules ("hostside/JModuleHostSide.h").
function(add_host_test name)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} host_testing tarnel_hostside tarnel pictel fundor GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    PLUGIN_DIR="${PLUGIN_DIR}" SOURCE_DIR="${PROJECT_SOURCE_DIR}" BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()

find_package(Threads REQUIRED)
