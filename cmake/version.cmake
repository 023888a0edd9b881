# The program's version for the code: the generated header corvane_version.h
# (target corvane_version) holds the text of project()'s VERSION and its
# three parts as numbers, which the windows format as "%02d.%02d.%02d".
if(NOT PROJECT_VERSION MATCHES "^[0-9][0-9]\\.[0-9][0-9]\\.[0-9][0-9]$")
  message(FATAL_ERROR "The version ${PROJECT_VERSION} must have two digits per part "
                      "(the windows print each part with %02d)")
endif()
foreach(part MAJOR MINOR PATCH)
  # Without the leading zero, which C++ would read as octal.
  string(REGEX REPLACE "^0([0-9])$" "\\1" CORVANE_VERSION_${part} "${PROJECT_VERSION_${part}}")
endforeach()
configure_file("${CMAKE_CURRENT_LIST_DIR}/corvane_version.h.in"
               "${PROJECT_BINARY_DIR}/generated/corvane_version.h" @ONLY)
add_library(corvane_version INTERFACE)
target_include_directories(corvane_version INTERFACE "${PROJECT_BINARY_DIR}/generated")
