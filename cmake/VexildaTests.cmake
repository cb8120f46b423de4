# vexilda_add_test(NAME SOURCES ... LIBS ... LABELS ... [GUI] [ENV VAR=VALUE ...])
# Registers a test executable with CTest; GUI tests run on Qt's offscreen platform. Labels:
# unit (no window system), gui (the window), web (the web pane against a loopback site), slow.
find_package(GTest REQUIRED)

function(vexilda_add_test name)
    cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    set(env "LANG=C.UTF-8" "LC_ALL=C.UTF-8" "QTEST_DISABLE_STACKTRACE=1")
    # GCC 12's sanitizer runtime takes a dynamic TLS block that happens to start 16 bytes past a
    # page boundary for glibc 2.19's, and reads the two words before it as its bounds: the leak
    # check's tracer then dies of SIGSEGV at exit (later runtimes no longer guess so).
    set(asan "detect_leaks=1:intercept_tls_get_addr=0")
    if(ARG_GUI)
        # No session bus, as on a machine without one: a desktop's own, where the suite runs on one,
        # neither sees the tests' windows nor changes what they do (its screen reader would turn the
        # options' tab stops on). with_assistive_technology.sh makes a bus of its own.
        list(APPEND env "QT_QPA_PLATFORM=offscreen" "DBUS_SESSION_BUS_ADDRESS=disabled:")
        # Qt WebEngine's own code frees objects with a sized delete of another type, inside the
        # library; the check stays on for the tests without the engine. The compiler's
        # -Wdelete-non-virtual-dtor (in -Wall, an error here) covers the program's code.
        string(APPEND asan ":new_delete_type_mismatch=0")
    endif()
    if(VEXILDA_SANITIZE)
        list(APPEND env "ASAN_OPTIONS=${asan}"
             "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tools/sanitizers/lsan.supp:print_suppressions=0"
             "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
    endif()
    list(APPEND env ${ARG_ENV})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 600 LABELS "${ARG_LABELS}")
endfunction()

# vexilda_whole_stacks(VAR): the test environment in VAR with the leak check's stacks whole, for
# suppressions by a library or function that a stack cut short at the first Qt frame (Qt has no
# frame pointers) does not show.
function(vexilda_whole_stacks var)
    set(env ${${var}})
    list(TRANSFORM env REPLACE "^(LSAN_OPTIONS=.*)$" "\\1:fast_unwind_on_malloc=0")
    set(${var} ${env} PARENT_SCOPE)
endfunction()
