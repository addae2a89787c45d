# The usual hardening of a program that reads datagrams from strangers: checked buffer functions, stack
# canaries and stack-clash probes, control-flow protection where the target has it, a position-independent
# program, and a read-only, eagerly bound relocation table over a stack that cannot execute.
#
# Checked buffer functions need an optimised build, and they hide from the sanitizers the very calls these
# check better, so debug, sanitizer and fuzz builds leave them out; everything else applies to every build.
include(CheckCXXCompilerFlag)
include(CheckPIESupported)

option(RINGWELL_HARDEN "Build with the usual hardening flags" ON)
if(NOT RINGWELL_HARDEN)
    return()
endif()

check_pie_supported(LANGUAGES C CXX)

set(ringwell_hardening_flags -fstack-protector-strong)
foreach(flag IN ITEMS -fstack-clash-protection -fcf-protection=full)
    string(MAKE_C_IDENTIFIER "RINGWELL_HAS${flag}" supported)
    check_cxx_compiler_flag(${flag} ${supported})
    if(${supported})
        list(APPEND ringwell_hardening_flags ${flag})
    endif()
endforeach()
add_compile_options(${ringwell_hardening_flags})

# Level 3 also checks sizes known only at run time; a library or compiler without it gives level 2. A
# toolchain that defines its own level is overruled, not warned about twice.
set(RINGWELL_FORTIFIED OFF)
if(RINGWELL_SANITIZE STREQUAL "" AND NOT RINGWELL_BUILD_FUZZ AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
    set(RINGWELL_FORTIFIED ON)
    add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3)
endif()

add_link_options(-Wl,-z,relro -Wl,-z,now -Wl,-z,noexecstack)
