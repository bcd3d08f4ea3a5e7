# The README's install step, `cmake --install <build> --prefix <folder>`, into a folder of its own:
#   cmake -DBUILD=<build folder> -DPREFIX=<empty folder> -P CheckInstall.cmake
# It must end with 0 and install every path the Debian package holds (packaging/deb-files.txt,
# there under usr/). Prints "install checks passed", or stops at the first fault.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install ended with ${status}:\n${output}")
endif()
file(STRINGS "${BUILD}/packaging/deb-files.txt" paths)
if(NOT paths)
    message(FATAL_ERROR "${BUILD}/packaging/deb-files.txt lists nothing")
endif()
foreach(path IN LISTS paths)
    string(REGEX REPLACE "^usr/" "" path "${path}")
    if(NOT EXISTS "${PREFIX}/${path}")
        message(FATAL_ERROR "cmake --install did not install ${path}:\n${output}")
    endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
message("install checks passed")
