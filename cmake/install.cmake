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
                              INSTALL_DESTINATION ${DVLOGGER_CMAKE_DIR}
                              PATH_VARS CMAKE_INSTALL_BINDIR)
# The version rules of CMake's own helper, and beside them the system the
# package was built for: a build for another one is told so when it looks
# for the package instead of failing later at its link.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/dvlogger-version-rules.cmake
                                 COMPATIBILITY SameMajorVersion)
configure_file(${CMAKE_CURRENT_LIST_DIR}/dvlogger-config-version.cmake.in
               ${PROJECT_BINARY_DIR}/dvlogger-config-version.cmake @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/dvlogger-config.cmake ${PROJECT_BINARY_DIR}/dvlogger-config-version.cmake
              ${PROJECT_BINARY_DIR}/dvlogger-version-rules.cmake
        DESTINATION ${DVLOGGER_CMAKE_DIR})

if(NOT WIN32)
  # The folders pkgconf leaves out of the flags it prints, as it reports them
  # (its built-in defaults where it is missing).
  set(DVLOGGER_PC_SYSTEM_INCLUDEDIRS /usr/include)
  set(DVLOGGER_PC_SYSTEM_LIBDIRS /usr/lib /lib /usr/lib64 /lib64 /usr/${CMAKE_INSTALL_LIBDIR})
  find_program(DVLOGGER_PKG_CONFIG_TOOL NAMES pkgconf pkg-config)
  mark_as_advanced(DVLOGGER_PKG_CONFIG_TOOL)
  if(DVLOGGER_PKG_CONFIG_TOOL)
    foreach(kind include lib)
      execute_process(COMMAND ${DVLOGGER_PKG_CONFIG_TOOL} --variable=pc_system_${kind}dirs pkg-config
                      OUTPUT_VARIABLE dirs OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE rc)
      if(rc EQUAL 0 AND dirs)
        string(TOUPPER ${kind} KIND)
        string(REPLACE ":" ";" DVLOGGER_PC_SYSTEM_${KIND}DIRS "${dirs}")
      endif()
    endforeach()
  endif()
  # Written when installing, for the prefix of that moment (`--prefix`).
  install(CODE "
    set(DVLOGGER_PC_TEMPLATE \"${CMAKE_CURRENT_LIST_DIR}/dvlogger.pc.in\")
    set(DVLOGGER_PC_OUTPUT \"${PROJECT_BINARY_DIR}/pkgconfig/dvlogger.pc\")
    set(DVLOGGER_PC_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
    set(DVLOGGER_PC_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
    set(DVLOGGER_PC_SYSTEM_INCLUDEDIRS \"${DVLOGGER_PC_SYSTEM_INCLUDEDIRS}\")
    set(DVLOGGER_PC_SYSTEM_LIBDIRS \"${DVLOGGER_PC_SYSTEM_LIBDIRS}\")
    set(PROJECT_VERSION \"${PROJECT_VERSION}\")
    include(\"${CMAKE_CURRENT_LIST_DIR}/install_pkg_config.cmake\")")
endif()
