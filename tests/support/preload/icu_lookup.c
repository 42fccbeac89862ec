// Preloaded into every test process (and the programs and tools they start).
//
// Firebird's engine finds the ICU libraries by trying a few hundred
// version-numbered file names with dlopen until one loads. Each failed
// dlopen maps and unmaps the loader's cache, and every unmap of a process
// whose threads ran on other cores costs a TLB shootdown: on a virtual
// machine that search takes about a second of system time, once in every
// process that opens a database. A name that no library folder holds is
// tried as a path instead, which fails at once with the loader's own error
// and without the cache; every other call goes to the real dlopen as it
// was, so what loads is exactly what would have loaded.
//
// Under ThreadSanitizer the next dlopen is the sanitizer's, which lists every
// loaded module again after each call, loaded or not: the few hundred failing
// names then took a fifth of the CPU time of a test that creates a database.
// Those names go straight to the C library's dlopen: they load nothing, so
// the sanitizer has nothing to learn from them.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <gnu/lib-names.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

static int is_icu_name(const char* file) {
  if (!file || strchr(file, '/')) return 0;
  return strncmp(file, "libicuuc.so.", 12) == 0 || strncmp(file, "libicui18n.so.", 14) == 0;
}

static int exists_in(const char* dir, size_t len, const char* file) {
  char path[4096];
  struct stat st;
  const size_t flen = strlen(file);
  if (len == 0 || len + flen + 2 > sizeof path) return 0;
  memcpy(path, dir, len);
  path[len] = '/';
  memcpy(path + len + 1, file, flen + 1);
  return stat(path, &st) == 0;
}

// Whether the loader could find the file: in LD_LIBRARY_PATH or in one of
// the folders its cache and defaults cover.
static int findable(const char* file) {
  const char* env = getenv("LD_LIBRARY_PATH");
  while (env && *env) {
    const char* end = strchr(env, ':');
    const size_t len = end ? (size_t)(end - env) : strlen(env);
    if (exists_in(env, len, file)) return 1;
    env = end ? end + 1 : NULL;
  }
  static const char* const dirs[] = {
#ifdef ZK_LIB_ARCH
      "/usr/lib/" ZK_LIB_ARCH, "/lib/" ZK_LIB_ARCH, "/usr/local/lib/" ZK_LIB_ARCH,
#endif
      "/usr/local/lib", "/usr/lib", "/lib", "/usr/lib64", "/lib64"};
  for (size_t i = 0; i < sizeof dirs / sizeof dirs[0]; ++i)
    if (exists_in(dirs[i], strlen(dirs[i]), file)) return 1;
  return 0;
}

typedef void* (*dlopen_fn)(const char*, int);

// The C library's own dlopen, past any sanitizer's; the next one where the C
// library cannot be found by name.
static dlopen_fn libc_dlopen(dlopen_fn next) {
  static dlopen_fn own;
  if (!own) {
    void* libc = next(LIBC_SO, RTLD_LAZY | RTLD_NOLOAD);
    own = libc ? (dlopen_fn)dlsym(libc, "dlopen") : NULL;
    if (!own) own = next;
  }
  return own;
}

void* dlopen(const char* file, int mode) {
  static dlopen_fn real;
  if (!real) real = (dlopen_fn)dlsym(RTLD_NEXT, "dlopen");
  if (is_icu_name(file) && !findable(file)) {
    char path[512] = "/";
    strncat(path, file, sizeof path - 2);
    return libc_dlopen(real)(path, mode);
  }
  return real(file, mode);
}
