// Linked into every program of the sanitizer build: the sanitizers' settings travel with the
// programs, so test discovery at build time, CTest and a test started by hand all run alike.
// Every finding ends the program with a failure; leaks are checked at exit against the
// suppressions file beside this one.

extern "C" {

const char* __asan_default_options() {
  return "detect_leaks=1:detect_stack_use_after_return=1:"
         "check_initialization_order=1:abort_on_error=0";
}

const char* __lsan_default_options() { return "suppressions=" ECLIPSEFIT_LSAN_SUPPRESSIONS; }

const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

}  // extern "C"
