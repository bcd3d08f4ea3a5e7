# Run by CPack once the zip's files are staged: signs Orvane_Config.exe and the console program
# Orvane_Config.com there when ORVANE_SIGN_CERT and ORVANE_SIGN_KEY are set (scripts/sign-exe.sh),
# so the zip holds the signed programs while the build folder keeps the unsigned ones that two
# builds give alike.
if("$ENV{ORVANE_SIGN_CERT}" STREQUAL "" AND "$ENV{ORVANE_SIGN_KEY}" STREQUAL "")
    message(STATUS "Orvane_Config.exe left unsigned (no ORVANE_SIGN_CERT and ORVANE_SIGN_KEY)")
    return()
endif()
set(staged "${CPACK_TEMPORARY_DIRECTORY}")
file(GLOB_RECURSE exes "${staged}/*/Orvane_Config.exe" "${staged}/Orvane_Config.exe"
     "${staged}/*/Orvane_Config.com" "${staged}/Orvane_Config.com")
if(NOT exes)
    message(FATAL_ERROR "No Orvane_Config.exe staged in ${CPACK_TEMPORARY_DIRECTORY} to sign")
endif()
foreach(exe IN LISTS exes)
    execute_process(COMMAND "${CPACK_ORVANE_SIGN_SCRIPT}" "${exe}" "${exe}.signed"
                    RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "Signing ${exe} failed")
    endif()
    file(RENAME "${exe}.signed" "${exe}")
    file(CHMOD "${exe}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
         GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    message(STATUS "Signed ${exe}")
endforeach()
