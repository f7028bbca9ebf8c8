# Hardening and reproducibility flags for every program the tree builds with GCC or clang:
# what Debian's dpkg-buildflags gives with hardening=+all, and on Windows what MinGW-w64
# offers. Sanitizer builds (cmake/Sanitizers.cmake) keep their own flags: the fortified
# functions and ASan's interceptors get in each other's way.
#
#   Linux    PIE, -fstack-protector-strong, _FORTIFY_SOURCE=2 (optimised builds only: it
#            needs the optimiser), -fstack-clash-protection, -fcf-protection, full RELRO
#            with immediate binding (-z relro -z now)
#   Windows  ASLR with high-entropy addresses and a relocation table, DEP,
#            -fstack-protector-strong, _FORTIFY_SOURCE=2, -fcf-protection; no stack clash
#            flag: GCC 12 fails on it for Windows (an internal error in its SEH code), and
#            Windows programs probe every page of a large frame anyway (___chkstk_ms)
#
# No build path ends up in a file: the source and build folders are mapped to fixed names.
# The PE time stamp comes from SOURCE_DATE_EPOCH when it is set (GNU ld reads it).

# Installed folders get the same mode whatever the builder's umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

option(TARNWICK_HARDEN "Build with the platform's hardening flags" ON)

add_compile_options(
    "-ffile-prefix-map=${PROJECT_BINARY_DIR}=build"
    "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.")

if(TARNWICK_HARDEN AND NOT TARNWICK_SANITIZE)
    add_compile_options(-fstack-protector-strong -fcf-protection
        "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
    if(WIN32)
        add_link_options(-fstack-protector-strong
            -Wl,--dynamicbase,--high-entropy-va,--nxcompat,--enable-reloc-section)
    else()
        set(CMAKE_POSITION_INDEPENDENT_CODE ON)
        include(CheckPIESupported)
        check_pie_supported()
        add_compile_options(-fstack-clash-protection)
        add_link_options(-fstack-protector-strong -Wl,-z,relro,-z,now)
    endif()
endif()
