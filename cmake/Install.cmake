# cmake --install (make install PREFIX=DIR): the program, the host libraries
# and the plug-ins go to DIR/lib/patchhost laid out as in the build folder,
# plug-ins in plugins/ beside the program, where it looks for them; and
# DIR/bin/patchhost links to the program. The plug-in SDK goes beside them:
# the headers a plug-in may include in DIR/include/patchhost (the plug-in
# API of fundor, pictel and tarnel, and patchhost/plugin.h), the libraries
# a plug-in links against in DIR/lib/patchhost/sdk (host/sdk/CMakeLists.txt),
# the CMake package in DIR/lib/cmake/patchhost.
set(HOST_INSTALL_DIR lib/patchhost)
get_property(host_plugins GLOBAL PROPERTY HOST_INSTALLED_PLUGINS)

set_target_properties(patchhost fundor pictel tarnel PROPERTIES INSTALL_RPATH "$ORIGIN")
set_target_properties(${host_plugins} PROPERTIES INSTALL_RPATH "$ORIGIN/..")
install(TARGETS patchhost fundor pictel tarnel
  RUNTIME DESTINATION ${HOST_INSTALL_DIR}
  LIBRARY DESTINATION ${HOST_INSTALL_DIR})
install(TARGETS ${host_plugins} LIBRARY DESTINATION ${HOST_INSTALL_DIR}/plugins)
set_target_properties(fundor_api pictel_api tarnel_api PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS fundor_api pictel_api tarnel_api LIBRARY DESTINATION ${HOST_INSTALL_DIR}/sdk)
# The canvas's page, beside the program as in the build folder.
if(EXISTS ${PROJECT_SOURCE_DIR}/host/patchhost/canvas)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/host/patchhost/canvas/ DESTINATION ${HOST_INSTALL_DIR}/canvas)
endif()
install(CODE "
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
  file(CREATE_LINK ../${HOST_INSTALL_DIR}/patchhost \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/patchhost\" SYMBOLIC)
  message(STATUS \"Installing: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/patchhost -> ../${HOST_INSTALL_DIR}/patchhost\")")

# Only the plug-in API (host/sdk/api-headers), and the SDK's own headers.
file(STRINGS ${PROJECT_SOURCE_DIR}/host/sdk/api-headers api_headers REGEX "^[^#]")
foreach(header ${api_headers})
  get_filename_component(folder ${header} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/host/${header} DESTINATION include/patchhost/${folder})
endforeach()
# The example plug-in beside the SDK, to build and to start from.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/doubler DESTINATION share/patchhost/examples)
install(FILES ${PROJECT_SOURCE_DIR}/host/sdk/plugin.h ${PROJECT_SOURCE_DIR}/host/sdk/testing.h
  DESTINATION include/patchhost/patchhost)
include(CMakePackageConfigHelpers)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/patchhostConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/patchhostConfig.cmake ${PROJECT_BINARY_DIR}/patchhostConfigVersion.cmake
  DESTINATION lib/cmake/patchhost)
