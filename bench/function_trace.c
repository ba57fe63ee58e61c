/* Linked into a build compiled with -finstrument-functions (bench/startup-order.sh): records
 * each function of the program the first time it is entered and, at exit, appends their
 * offsets in the executable, in the order first entered, to the file named by
 * VAXTEL_FUNCTION_TRACE. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#define SLOTS (1u << 17)

static void* seen[SLOTS];
static void* order[SLOTS];
static unsigned entered;

__attribute__((no_instrument_function)) void __cyg_profile_func_enter(void* fn, void* call_site) {
  (void)call_site;
  unsigned slot = (unsigned)(((uintptr_t)fn >> 4) * 2654435761u) & (SLOTS - 1);
  for (unsigned probe = 0; probe < SLOTS; ++probe, slot = (slot + 1) & (SLOTS - 1)) {
    if (seen[slot] == fn) return;
    if (seen[slot] == NULL) {
      seen[slot] = fn;
      order[entered++] = fn;
      return;
    }
  }
}

__attribute__((no_instrument_function)) void __cyg_profile_func_exit(void* fn, void* call_site) {
  (void)fn;
  (void)call_site;
}

__attribute__((no_instrument_function, destructor)) static void write_trace(void) {
  const char* path = getenv("VAXTEL_FUNCTION_TRACE");
  if (path == NULL) return;
  FILE* out = fopen(path, "a");
  if (out == NULL) return;
  for (unsigned i = 0; i < entered; ++i) {
    Dl_info info;
    if (dladdr(order[i], &info) != 0 && info.dli_fbase != NULL) {
      fprintf(out, "%016lx\n", (unsigned long)((char*)order[i] - (char*)info.dli_fbase));
    }
  }
  fclose(out);
}
