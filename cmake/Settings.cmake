# Build-time settings that the program bakes in, checked here and handed over in a generated header.

set(ORVANE_PASSPHRASE "fV25yViOK-1bwJYuIdUm.zuynhFKWbiHVPaI21KNi9-n8pcBjy#2Tfk#dat"
    CACHE STRING "Pass phrase shared with the launcher: 59 printable ASCII characters, no spaces")
set(ORVANE_WEBSITE "https://orvane.example"
    CACHE STRING "Address of the maker's web page, opened from the main window's banner")

# The launcher decrypts with the same phrase, so a wrong one silently makes every stored list
# unreadable: refuse it at configure time instead.
string(LENGTH "${ORVANE_PASSPHRASE}" _orvane_phrase_length)
if(NOT _orvane_phrase_length EQUAL 59 OR NOT ORVANE_PASSPHRASE MATCHES "^[!-~]+$")
    message(FATAL_ERROR
        "ORVANE_PASSPHRASE must be exactly 59 printable ASCII characters without spaces "
        "(it has ${_orvane_phrase_length} characters). The launcher uses the same phrase.")
endif()
if(ORVANE_PASSPHRASE MATCHES "[\"\\\\]")
    message(FATAL_ERROR "ORVANE_PASSPHRASE must not contain a double quote or a backslash.")
endif()
if(NOT ORVANE_WEBSITE MATCHES "^https?://[!-~]+$" OR ORVANE_WEBSITE MATCHES "[\"\\\\]")
    message(FATAL_ERROR "ORVANE_WEBSITE must be a plain http:// or https:// address.")
endif()

set(ORVANE_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
configure_file("${CMAKE_CURRENT_LIST_DIR}/BuildSettings.h.in"
               "${ORVANE_GENERATED_DIR}/BuildSettings.h" @ONLY)
