# Installs the build into a fresh prefix and checks that the program, its desktop entry, its
# icons, its AppStream data, manual page and documents land where a desktop and Debian look for
# them.
# cmake -DBUILD=<build folder> -DPREFIX=<empty folder to install into> -DVERSION=<project version>
#       -DICON_SIZES=<sizes, comma-separated> -P CheckInstall.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${result})")
endif()

set(metainfo share/metainfo/example.orvane.config.metainfo.xml)
set(expected bin/orvane-config share/applications/orvane-config.desktop ${metainfo}
    share/man/man1/orvane-config.1.gz share/doc/orvane-config/copyright
    share/doc/orvane-config/changelog.gz share/bash-completion/completions/orvane-config)
string(REPLACE "," ";" icon_sizes "${ICON_SIZES}")
if(NOT icon_sizes)
    message(FATAL_ERROR "no icon sizes given")
endif()
foreach(size IN LISTS icon_sizes)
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

# The software centre shows this version as the newest release.
file(READ "${PREFIX}/${metainfo}" metadata)
if(NOT metadata MATCHES "<release version=\"${VERSION}\" date=\"[0-9]+-[0-9]+-[0-9]+\">")
    message(FATAL_ERROR "the AppStream data's release is not ${VERSION}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
