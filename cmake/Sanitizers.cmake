# Sanitizer and fuzzing flags for the whole tree: the program, its libraries and every test.
#
#   TARNWICK_SANITIZE=ON     AddressSanitizer (with LeakSanitizer) and UndefinedBehaviorSanitizer
#   TARNWICK_BUILD_FUZZ=ON   the same, plus libFuzzer coverage for the Qt-free libraries
#                            (clang only; the fuzz targets live in fuzz/)
#
# The presets "asan" and "fuzz" (CMakePresets.json) select these with clang 14. The run-time
# options (suppressions in tests/sanitizers, where reports go) are set by the "asan" test
# preset and by scripts/stages/20-sanitize.sh.

option(TARNWICK_SANITIZE "Build with AddressSanitizer, LeakSanitizer and UBSan" OFF)

if(TARNWICK_BUILD_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "TARNWICK_BUILD_FUZZ needs clang (libFuzzer), e.g. the \"fuzz\" preset")
    endif()
    set(TARNWICK_SANITIZE ON)
endif()

if(TARNWICK_SANITIZE)
    set(tarnwick_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all)
    add_compile_options(${tarnwick_sanitizers} -fno-omit-frame-pointer -fno-optimize-sibling-calls)
    add_link_options(${tarnwick_sanitizers})
endif()

if(TARNWICK_BUILD_FUZZ)
    # Coverage feedback for every library the targets link; the targets add -fsanitize=fuzzer.
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
