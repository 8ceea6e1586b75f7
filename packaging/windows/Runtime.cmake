# Where the DLLs a Windows build needs beside its .exe come from: the Qt it
# links and the MinGW runtime of the compiler.
get_target_property(qt_core_dll Qt6::Core IMPORTED_LOCATION_RELEASE)
if(NOT qt_core_dll)
  get_target_property(qt_core_dll Qt6::Core IMPORTED_LOCATION)
endif()
get_filename_component(QUINTREL_QT_BIN ${qt_core_dll} DIRECTORY)
get_filename_component(qt_prefix ${QUINTREL_QT_BIN} DIRECTORY)
set(QUINTREL_QT_PLUGINS ${qt_prefix}/plugins)

set(QUINTREL_RUNTIME_DLLS)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not know where ${dll} is")
  endif()
  list(APPEND QUINTREL_RUNTIME_DLLS ${path})
endforeach()
