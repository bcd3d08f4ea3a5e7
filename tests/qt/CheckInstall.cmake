# Installs the build into a fresh prefix and checks that the program, its desktop entry and its
# icons land where a desktop looks for them.
# cmake -DBUILD=<build folder> -DPREFIX=<empty folder to install into> -P CheckInstall.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${result})")
endif()

set(expected bin/orvane-config share/applications/orvane-config.desktop)
foreach(size 16 24 32 48 64 128 256)
    list(APPEND expected share/icons/hicolor/${size}x${size}/apps/orvane-config.png)
endforeach()
foreach(path IN LISTS expected)
    if(NOT EXISTS "${PREFIX}/${path}")
        message(FATAL_ERROR "not installed: ${path}")
    endif()
endforeach()

# The entry starts the installed program by name and names the installed icon.
file(STRINGS "${PREFIX}/share/applications/orvane-config.desktop" entry)
foreach(line "[Desktop Entry]" "Type=Application" "Exec=orvane-config" "Icon=orvane-config")
    if(NOT line IN_LIST entry)
        message(FATAL_ERROR "the desktop entry lacks the line ${line}")
    endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
