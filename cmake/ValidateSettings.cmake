# Checks of the build settings, kept apart so that a test can run them in script mode.

# The launcher decrypts with the same phrase, so a wrong one silently makes every stored list
# unreadable: refuse it at configure time instead.
function(orvane_validate_passphrase phrase)
    string(LENGTH "${phrase}" length)
    if(NOT length EQUAL 59 OR NOT phrase MATCHES "^[!-~]+$")
        message(FATAL_ERROR
            "ORVANE_PASSPHRASE must be exactly 59 printable ASCII characters without spaces "
            "(the value given has ${length} characters). The launcher uses the same phrase.")
    endif()
endfunction()

# The banner opens the maker's site itself: a host name, no path, query or anything else.
function(orvane_validate_website address)
    if(NOT address MATCHES "^https?://[A-Za-z0-9]([-A-Za-z0-9.]*[A-Za-z0-9])?(:[0-9]+)?/?$")
        message(FATAL_ERROR
            "ORVANE_WEBSITE must be a plain web address without a path, such as https://orvane.example")
    endif()
endfunction()

# The value as the body of a C++ string literal.
function(orvane_escape_for_literal value out)
    string(REPLACE "\\" "\\\\" value "${value}")
    string(REPLACE "\"" "\\\"" value "${value}")
    set(${out} "${value}" PARENT_SCOPE)
endfunction()
