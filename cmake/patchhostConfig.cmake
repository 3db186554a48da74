# The plug-in SDK of patchhost, as make install puts it: find_package(patchhost)
# gives the libraries of the plug-in API as imported targets (patchhost::fundor,
# patchhost::pictel, patchhost::tarnel: the host's three, less the host's own
# functions), whose headers a plug-in includes as "tarnel/JModuleObj.h", and
#
#   add_host_plugin(NAME SOURCES...)
#
# which builds NAME.so in the build folder, a library the host loads with
# `load NAME` once patchhost runs with --plugins FOLDER (or `load PATH`),
# linked with undefined symbols refused, so that a call of anything the API
# does not hold fails the build, not the load; and
#
#   add_host_plugin_test(NAME SOURCES... PLUGIN TARGET [LOADED])
#
# a test program of the plug-in's module without the host program, which
# ctest runs (after enable_testing()).
get_filename_component(PATCHHOST_PREFIX "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
set(PATCHHOST_INCLUDE_DIR "${PATCHHOST_PREFIX}/include/patchhost")
set(PATCHHOST_LIBRARY_DIR "${PATCHHOST_PREFIX}/lib/patchhost/sdk")

foreach(library fundor pictel tarnel)
  if(NOT TARGET patchhost::${library})
    add_library(patchhost::${library} SHARED IMPORTED)
    set_target_properties(patchhost::${library} PROPERTIES
      IMPORTED_LOCATION "${PATCHHOST_LIBRARY_DIR}/lib${library}.so"
      INTERFACE_INCLUDE_DIRECTORIES "${PATCHHOST_INCLUDE_DIR}")
  endif()
endforeach()

# add_host_plugin(NAME SOURCES...): NAME.so, C++17, linked against the
# plug-in API's libraries with undefined symbols refused; it runs on the
# host's own copies of them, which the host has loaded by the time it loads
# the plug-in.
function(add_host_plugin name)
  add_library(${name} MODULE ${ARGN})
  target_link_libraries(${name} PRIVATE patchhost::tarnel patchhost::pictel patchhost::fundor)
  target_link_options(${name} PRIVATE -Wl,-z,defs)
  target_compile_features(${name} PRIVATE cxx_std_17)
  set_target_properties(${name} PROPERTIES PREFIX "" CXX_EXTENSIONS OFF)
endfunction()

# add_host_plugin_test(NAME SOURCES... PLUGIN TARGET [LOADED]): a test
# program built from SOURCES and linked against the plug-in API's
# libraries; the test includes "patchhost/testing.h". It is built with the
# plug-in's own sources, whose REGISTER_MODULE registers the class as the
# program starts; with LOADED, without them: the test loads the plug-in's
# library as the host does, from PLUGIN_FILE, its path (loadPluginAsHost).
function(add_host_plugin_test name)
  cmake_parse_arguments(T "LOADED" "PLUGIN" "" ${ARGN})
  set(sources)
  if(NOT T_LOADED)
    get_target_property(plugin_sources ${T_PLUGIN} SOURCES)
    get_target_property(plugin_folder ${T_PLUGIN} SOURCE_DIR)
    foreach(source ${plugin_sources})
      get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${plugin_folder}")
      list(APPEND sources "${source}")
    endforeach()
  endif()
  add_executable(${name} ${T_UNPARSED_ARGUMENTS} ${sources})
  target_link_libraries(${name} PRIVATE patchhost::tarnel patchhost::pictel patchhost::fundor)
  target_compile_definitions(${name} PRIVATE PLUGIN_FILE="$<TARGET_FILE:${T_PLUGIN}>")
  add_dependencies(${name} ${T_PLUGIN})
  target_compile_features(${name} PRIVATE cxx_std_17)
  set_target_properties(${name} PROPERTIES CXX_EXTENSIONS OFF)
  add_test(NAME ${name} COMMAND ${name})
endfunction()
