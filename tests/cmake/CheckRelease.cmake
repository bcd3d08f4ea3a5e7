# The release facts the packages take from CHANGELOG.md, in script mode:
#   cmake -DWORK=<folder> [-DMISSING=ON] -P CheckRelease.cmake
# Prints "release checks passed", or stops at the first wrong result.
include(${CMAKE_CURRENT_LIST_DIR}/../../packaging/Release.cmake)

function(expect what actual expected)
    if(NOT actual STREQUAL expected)
        message(FATAL_ERROR "${what}:\n got      [${actual}]\n expected [${expected}]")
    endif()
endfunction()

# Dates around the leap days, the turn of a year and of a century, each weekday's name.
foreach(row
        "1970-01-01|Thu, 01 Jan 1970 00:00:00 +0000"
        "1999-12-31|Fri, 31 Dec 1999 00:00:00 +0000"
        "2000-02-29|Tue, 29 Feb 2000 00:00:00 +0000"
        "2000-03-01|Wed, 01 Mar 2000 00:00:00 +0000"
        "2100-03-01|Mon, 01 Mar 2100 00:00:00 +0000"
        "2024-02-29|Thu, 29 Feb 2024 00:00:00 +0000"
        "2026-12-13|Sun, 13 Dec 2026 00:00:00 +0000"
        "2027-01-09|Sat, 09 Jan 2027 00:00:00 +0000")
    string(REPLACE "|" ";" row "${row}")
    list(GET row 0 date)
    list(GET row 1 expected)
    orvane_rfc5322_date("${date}" actual)
    expect("date ${date}" "${actual}" "${expected}")
endforeach()

# Two releases; the text before the first heading is not a release.
file(WRITE "${WORK}/CHANGELOG.md" [[
# Changes

Words about this file.

## 1.1.0 (2024-02-29)

A paragraph that runs
over two lines.

- An item; with [brackets]
  and a second line.
- Another item.

## 1.0.0 (2023-12-31)

- The first.
]])
orvane_release_date("${WORK}/CHANGELOG.md" 1.1.0 date)
expect("release date of 1.1.0" "${date}" "2024-02-29")
orvane_release_date("${WORK}/CHANGELOG.md" 1.0.0 date)
expect("release date of 1.0.0" "${date}" "2023-12-31")

orvane_debian_changelog("${WORK}/CHANGELOG.md" pkg "A <a@b.example>" "${WORK}/changelog")
file(READ "${WORK}/changelog" actual)
expect("Debian changelog" "${actual}" [[
pkg (1.1.0) unstable; urgency=medium

  * A paragraph that runs
    over two lines.
  * An item; with [brackets]
    and a second line.
  * Another item.

 -- A <a@b.example>  Thu, 29 Feb 2024 00:00:00 +0000

pkg (1.0.0) unstable; urgency=medium

  * The first.

 -- A <a@b.example>  Sun, 31 Dec 2023 00:00:00 +0000
]])

# With MISSING: a version without its heading stops the configuration ("1.0.0" is no "1x0x0").
file(WRITE "${WORK}/CHANGELOG.md" "## 1x0x0 (2023-12-31)\n")
if(MISSING)
    orvane_release_date("${WORK}/CHANGELOG.md" 1.0.0 date)
endif()
message(STATUS "release checks passed")
