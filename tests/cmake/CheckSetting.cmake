# Runs one build setting's check in script mode:
#   cmake -DSETTING=passphrase|website -DVALUE=... -P CheckSetting.cmake
# and, when the value passes, prints it as the generated header would hold it.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ValidateSettings.cmake)
if(SETTING STREQUAL "passphrase")
    orvane_validate_passphrase("${VALUE}")
    orvane_escape_for_literal("${VALUE}" literal)
else()
    orvane_validate_website("${VALUE}")
    set(literal "${VALUE}")
endif()
message(STATUS "accepted: u\"${literal}\"")
