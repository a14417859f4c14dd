# Writes and installs dvlogger.pc for the prefix being installed into; run
# by `cmake --install` with the DVLOGGER_PC_* variables of install.cmake set.
#
# pkgconf drops -I and -L of its system folders only when they are written
# as they are, so an install into the system's own folders (a prefix of
# /usr) names them absolutely: --cflags then prints nothing and --libs only
# -ldvlogger. Anywhere else the prefix is worked out from where the file
# lies, and the installed tree may be moved as a whole.
cmake_policy(PUSH)
cmake_policy(SET CMP0057 NEW)  # if(IN_LIST)
get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${DVLOGGER_PC_${kind}}")
    set(full_${kind} "${DVLOGGER_PC_${kind}}")
  else()
    get_filename_component(full_${kind} "${prefix}/${DVLOGGER_PC_${kind}}" ABSOLUTE)
  endif()
endforeach()

if(full_INCLUDEDIR IN_LIST DVLOGGER_PC_SYSTEM_INCLUDEDIRS AND full_LIBDIR IN_LIST DVLOGGER_PC_SYSTEM_LIBDIRS)
  set(DVLOGGER_PC_PREFIX "${prefix}")
else()
  file(RELATIVE_PATH to_prefix "${full_LIBDIR}/pkgconfig" "${prefix}")
  string(REGEX REPLACE "/$" "" to_prefix "${to_prefix}")
  set(DVLOGGER_PC_PREFIX "\${pcfiledir}/${to_prefix}")
endif()
foreach(kind LIBDIR INCLUDEDIR)
  file(RELATIVE_PATH below "${prefix}" "${full_${kind}}")
  if(below MATCHES "^\\.\\./" OR below STREQUAL "..")
    # A folder outside the prefix is named as it is.
    set(DVLOGGER_PC_${kind}_VALUE "${full_${kind}}")
  elseif(below STREQUAL "")
    set(DVLOGGER_PC_${kind}_VALUE "\${prefix}")
  else()
    set(DVLOGGER_PC_${kind}_VALUE "\${prefix}/${below}")
  endif()
endforeach()

configure_file("${DVLOGGER_PC_TEMPLATE}" "${DVLOGGER_PC_OUTPUT}" @ONLY)
file(INSTALL DESTINATION "${full_LIBDIR}/pkgconfig" TYPE FILE FILES "${DVLOGGER_PC_OUTPUT}")
cmake_policy(POP)
