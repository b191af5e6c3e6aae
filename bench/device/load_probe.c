/* Loads one shared library the way an engine loads the player library, in a
 * fresh process, and prints how long dlopen took in milliseconds. With a
 * second argument it also looks that symbol up (the factory). */
#include <dlfcn.h>
#include <stdio.h>
#include <time.h>

int main(int argc, char** argv) {
  struct timespec start, end;
  void* library;
  if (argc < 2) return 2;
  clock_gettime(CLOCK_MONOTONIC, &start);
  library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == NULL || (argc > 2 && dlsym(library, argv[2]) == NULL)) return 1;
  clock_gettime(CLOCK_MONOTONIC, &end);
  printf("%.3f\n", (double)(end.tv_sec - start.tv_sec) * 1e3 + (double)(end.tv_nsec - start.tv_nsec) / 1e6);
  return 0;
}
