# Each platform's half of a pair lives in <name>_linux.cpp or
# <name>_windows.cpp beside the shared part; a source list keeps the half
# of the platform it is built for.
function(dvlogger_keep_platform_sources list_var)
  if(WIN32)
    list(FILTER ${list_var} EXCLUDE REGEX "_linux\\.cpp$")
  else()
    list(FILTER ${list_var} EXCLUDE REGEX "_windows\\.cpp$")
  endif()
  set(${list_var} ${${list_var}} PARENT_SCOPE)
endfunction()
