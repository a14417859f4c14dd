# Code generation for the shared libraries of the Linux build, measured on the
# record road (bench/): calls between a library's own exported functions bind
# inside it (-fno-semantic-interposition), calls into the other libraries go
# straight through the global offset table (-fno-plt), and each library is
# optimised whole at link time where the compiler offers it. Windows DLLs bind
# their own calls already; sanitizer builds keep their flags as they are.
include(CheckIPOSupported)
check_ipo_supported(RESULT DVLOGGER_IPO_SUPPORTED OUTPUT DVLOGGER_IPO_OUTPUT LANGUAGES CXX)

function(dvlogger_tune_for_speed)
  if(WIN32)
    return()
  endif()
  foreach(target IN LISTS ARGN)
    target_compile_options(${target} PRIVATE -fno-semantic-interposition -fno-plt)
    if(DVLOGGER_IPO_SUPPORTED AND NOT DVLOGGER_SANITIZE AND NOT DVLOGGER_FUZZ
       AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      set_property(TARGET ${target} PROPERTY INTERPROCEDURAL_OPTIMIZATION ON)
      get_target_property(type ${target} TYPE)
      # Objects and archives that other programs link as well keep their
      # machine code beside the link-time form.
      if(NOT type STREQUAL "SHARED_LIBRARY")
        target_compile_options(${target} PRIVATE -ffat-lto-objects)
      endif()
    endif()
  endforeach()
endfunction()
