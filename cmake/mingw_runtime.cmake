# The MinGW runtime DLLs that every C++ binary of a Windows build needs at run
# time. Each is an imported shared library (dvlogger::mingw_<name>) that the
# libraries link: that is how $<TARGET_RUNTIME_DLLS:app> of a program in a
# parent build names them, and how the installed package names them again
# (dvlogger-config.cmake defines the same targets on the installed copies).
# They are also copied beside the built binaries, where the loader looks.
#   DVLOGGER_MINGW_RUNTIME       the imported targets (empty elsewhere)
#   DVLOGGER_RUNTIME_DLLS        the DLL files, for the install rules
#   DVLOGGER_MINGW_RUNTIME_NAMES <target>=<file name> pairs, for the package
set(DVLOGGER_MINGW_RUNTIME "")
set(DVLOGGER_RUNTIME_DLLS "")
set(DVLOGGER_MINGW_RUNTIME_NAMES "")
if(WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # name, DLL, import library.
  set(entries "stdcxx|libstdc++-6.dll|libstdc++.dll.a"
              "gcc_s|libgcc_s_seh-1.dll|libgcc_s.a"
              "winpthread|libwinpthread-1.dll|libwinpthread.dll.a")
  set(copies "")
  foreach(entry IN LISTS entries)
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 name)
    list(GET entry 1 dll)
    list(GET entry 2 implib)
    foreach(file dll implib)
      execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${${file}}
                      OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
        message(FATAL_ERROR "dvlogger: ${CMAKE_CXX_COMPILER} does not know where ${${file}} is")
      endif()
      get_filename_component(${file}_path "${path}" REALPATH)
    endforeach()
    set(target dvlogger::mingw_${name})
    add_library(${target} SHARED IMPORTED)
    set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${dll_path} IMPORTED_IMPLIB ${implib_path})
    list(APPEND DVLOGGER_MINGW_RUNTIME ${target})
    list(APPEND DVLOGGER_RUNTIME_DLLS ${dll_path})
    list(APPEND DVLOGGER_MINGW_RUNTIME_NAMES "${target}=${dll}")

    set(copy ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${dll})
    add_custom_command(OUTPUT ${copy} COMMAND ${CMAKE_COMMAND} -E copy_if_different ${dll_path} ${copy}
                       DEPENDS ${dll_path} COMMENT "Copying ${dll}" VERBATIM)
    list(APPEND copies ${copy})
  endforeach()
  add_custom_target(dvlogger_runtime_dlls ALL DEPENDS ${copies})
endif()

# Links the runtime into each target given (nothing where there is none).
function(dvlogger_link_mingw_runtime)
  foreach(target IN LISTS ARGN)
    target_link_libraries(${target} PRIVATE ${DVLOGGER_MINGW_RUNTIME})
    if(TARGET dvlogger_runtime_dlls)
      add_dependencies(${target} dvlogger_runtime_dlls)
    endif()
  endforeach()
endfunction()
