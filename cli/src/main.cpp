// Entry point of the vaxtel program.
#include <cstdio>

int main() {
  std::fputs("vaxtel: nothing to run yet\n", stderr);
  return 1;
}
