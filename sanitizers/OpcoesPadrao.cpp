// The sanitizers' options, built into every program of a sanitized build, so that a test's child
// process started with a clean environment, under another user or by a script checks the same.
//
// Leak checking does not scan thread-local storage: the runtime of this compiler misreads the
// dynamic TLS of the libraries the Firebird client loads, and its tracer crashes. Without those
// roots, memory that other libraries keep only through their thread-local data looks leaked; it is
// suppressed below by library. Nothing is suppressed inside our own code.

extern "C" {

const char* __asan_default_options() {
  return "strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1";
}

const char* __lsan_default_options() {
  return "use_tls=0:print_suppressions=0";
}

const char* __ubsan_default_options() {
  return "print_stacktrace=1:halt_on_error=1";
}

const char* __lsan_default_suppressions() {
  return
      // The Firebird client and engine and what they load keep iconv converters, ICU's collation
      // data and libtommath's numbers until the process ends.
      "leak:libfbclient.so\n"
      "leak:libEngine12.so\n"
      "leak:libicuuc.so\n"
      "leak:libicui18n.so\n"
      "leak:libtommath.so\n"
      // GLib (under Qt) and the dynamic loader keep theirs in thread-local storage.
      "leak:libglib-2.0.so\n"
      "leak:_dl_map_object_deps\n";
}

}  // extern "C"
