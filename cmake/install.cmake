# Install rules: the library with its header, the stand-ins it loads (and on
# Windows the MinGW runtime DLLs) and the packages find_package and
# pkg-config read. Relocatable: `cmake --install <build> --prefix <any>`.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(DVLOGGER_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/dvlogger)

# The stand-ins go with the library: it loads them, and the linker of a
# consumer looks at them (their headers are not for consumers).
install(TARGETS dvlogger dvlogger_ostrin dvlogger_nimbrel EXPORT dvlogger-targets
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/dvlogger.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(DVLOGGER_RUNTIME_DLLS)
  install(FILES ${DVLOGGER_RUNTIME_DLLS} DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(EXPORT dvlogger-targets NAMESPACE dvlogger:: DESTINATION ${DVLOGGER_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/dvlogger-config.cmake.in
                              ${PROJECT_BINARY_DIR}/dvlogger-config.cmake
                              INSTALL_DESTINATION ${DVLOGGER_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/dvlogger-config-version.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/dvlogger-config.cmake ${PROJECT_BINARY_DIR}/dvlogger-config-version.cmake
        DESTINATION ${DVLOGGER_CMAKE_DIR})

if(NOT WIN32)
  # The prefix is worked out from where the file lies, so that the package
  # holds wherever the tree is installed.
  file(RELATIVE_PATH DVLOGGER_PC_TO_PREFIX ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig
       ${CMAKE_INSTALL_PREFIX})
  string(REGEX REPLACE "/$" "" DVLOGGER_PC_TO_PREFIX "${DVLOGGER_PC_TO_PREFIX}")
  configure_file(${CMAKE_CURRENT_LIST_DIR}/dvlogger.pc.in ${PROJECT_BINARY_DIR}/dvlogger.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/dvlogger.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endif()
