# Runs the pass phrase check on PHRASE (cmake -DPHRASE=... -P CheckPassphrase.cmake) and, when
# it passes, prints the phrase as it would be written into the generated header.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ValidateSettings.cmake)
orvane_validate_passphrase("${PHRASE}")
orvane_escape_for_literal("${PHRASE}" literal)
message(STATUS "accepted: u\"${literal}\"")
