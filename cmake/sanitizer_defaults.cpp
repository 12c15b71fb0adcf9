// Run-time defaults of the sanitizer builds, compiled into each of their programs (ASAN_OPTIONS
// given at run time still override them).
//
// intercept_tls_get_addr=0: Debian 12's sanitizer runtimes (GCC 12, LLVM 14) find the bounds of a
// dynamic TLS block by looking for a header that glibc stopped writing in 2.25. A block that malloc
// happens to place 16 bytes into a page is taken to have one, and the two words before it become a
// made-up address range. At exit LeakSanitizer's stop-the-world tracer scans that range and dies
// ("Tracer caught signal 11", "LeakSanitizer has encountered a fatal error") before any report.
// Libraries loaded at run time with TLS of their own make such blocks, Mesa's llvmpipe driver in
// every GL test above all, and where they land changes from run to run: hence a test that fails
// only now and then, mostly on a loaded machine. Leak checking loses nothing: glibc allocates these
// blocks with malloc and keeps them in the thread's DTV, which LeakSanitizer reaches from the
// thread's static TLS, so they are scanned as ordinary reachable heap blocks.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
