# Build-time settings that the program bakes in, checked here and handed over in a generated header.
include(${CMAKE_CURRENT_LIST_DIR}/ValidateSettings.cmake)

# The phrase the launcher ships with; another value only suits a launcher built with it.
set(ORVANE_SHIPPED_PASSPHRASE "fV25yViOK-1bwJYuIdUm.zuynhFKWbiHVPaI21KNi9-n8pcBjy#2Tfk#dat")
set(ORVANE_PASSPHRASE "${ORVANE_SHIPPED_PASSPHRASE}"
    CACHE STRING "Pass phrase shared with the launcher: 59 printable ASCII characters, no spaces")
set(ORVANE_WEBSITE "https://orvane.example"
    CACHE STRING "Address of the maker's web page, opened from the main window's banner")

orvane_validate_passphrase("${ORVANE_PASSPHRASE}")
orvane_validate_website("${ORVANE_WEBSITE}")
orvane_escape_for_literal("${ORVANE_PASSPHRASE}" ORVANE_PASSPHRASE_LITERAL)
if(ORVANE_PASSPHRASE STREQUAL ORVANE_SHIPPED_PASSPHRASE)
    set(ORVANE_PASSPHRASE_IS_SHIPPED true)
else()
    set(ORVANE_PASSPHRASE_IS_SHIPPED false)
endif()

# How the platform separates folders in a path, as a C++ character literal.
if(ORVANE_PLATFORM STREQUAL "windows")
    set(ORVANE_PATH_SEPARATOR_LITERAL "\\\\")
else()
    set(ORVANE_PATH_SEPARATOR_LITERAL "/")
endif()

set(ORVANE_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
configure_file("${CMAKE_CURRENT_LIST_DIR}/BuildSettings.h.in"
               "${ORVANE_GENERATED_DIR}/BuildSettings.h" @ONLY)
