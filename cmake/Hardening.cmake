# The platform's usual exploit mitigations, for everything built here: the program, the tests and
# the benchmarks are built, run and measured the way users get them.
#
# They go in front of CMAKE_<LANG>_FLAGS and CMAKE_*_LINKER_FLAGS, which CMake fills from the
# CFLAGS, CXXFLAGS and LDFLAGS a packager passes: those come after ours on every command line
# and so have the last word. The sanitizer builds (ORVANE_SANITIZE, the fuzzers) go without:
# _FORTIFY_SOURCE does not go with AddressSanitizer, and they check more than these do.
option(ORVANE_HARDENING "Build with the platform's exploit mitigations (stack protector, _FORTIFY_SOURCE, ...)" ON)
if(NOT ORVANE_HARDENING OR ORVANE_SANITIZE OR ORVANE_BUILD_FUZZERS)
    return()
endif()

string(TOUPPER "${CMAKE_BUILD_TYPE}" _orvane_build_type)
set(_orvane_given_flags "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${_orvane_build_type}}")

set(_orvane_compile_flags -fstack-protector-strong)
set(_orvane_link_flags)
set(_orvane_exe_link_flags)

# _FORTIFY_SOURCE works only with optimisation (glibc warns without it): the last -O decides.
# A packager's own _FORTIFY_SOURCE is left alone; a compiler that defines it is overruled.
string(REGEX MATCHALL "(^| )-O[^ ]*" _orvane_levels "${_orvane_given_flags}")
list(POP_BACK _orvane_levels _orvane_level)
string(STRIP "${_orvane_level}" _orvane_level)
if(_orvane_level AND NOT _orvane_level STREQUAL "-O0"
   AND NOT _orvane_given_flags MATCHES "_FORTIFY_SOURCE")
    list(APPEND _orvane_compile_flags -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
endif()

if(ORVANE_PLATFORM STREQUAL "windows")
    # The stack protector's runtime comes from mingw's static libssp.a (the link is -static), so
    # the exe still needs no DLL beside it. The PE flags are binutils' defaults; spelt out here
    # so that a toolchain that changes them cannot drop them unseen.
    list(APPEND _orvane_link_flags -Wl,--dynamicbase -Wl,--high-entropy-va -Wl,--nxcompat)
else()
    list(APPEND _orvane_compile_flags -fstack-clash-protection)
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i[3-6]86)$")
        list(APPEND _orvane_compile_flags -fcf-protection)
    endif()
    list(APPEND _orvane_compile_flags -fPIE)
    list(APPEND _orvane_link_flags -Wl,-z,relro -Wl,-z,now -Wl,-z,noexecstack)
    # PIE for the programs (-pie), and code for them compiled as such (-fPIE, which a target
    # that must be -fPIC, a shared library or one using Qt, overrides). Not
    # POSITION_INDEPENDENT_CODE on everything: it compiles the static libraries -fPIC, whose
    # calls between exported functions may then be interposed and so are not inlined.
    set(_orvane_exe_link_flags -pie)
endif()

list(JOIN _orvane_compile_flags " " _orvane_compile_flags)
list(JOIN _orvane_link_flags " " _orvane_link_flags)
foreach(language C CXX)
    string(STRIP "${_orvane_compile_flags} ${CMAKE_${language}_FLAGS}" CMAKE_${language}_FLAGS)
endforeach()
foreach(kind EXE SHARED MODULE)
    string(STRIP "${_orvane_link_flags} ${CMAKE_${kind}_LINKER_FLAGS}" CMAKE_${kind}_LINKER_FLAGS)
endforeach()
string(STRIP "${_orvane_exe_link_flags} ${CMAKE_EXE_LINKER_FLAGS}" CMAKE_EXE_LINKER_FLAGS)
