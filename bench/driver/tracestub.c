/* Stub simulator of the driver-overhead benchmark, installed as `python`:
   `python <model> <trace> [seed]` creates the trace file, empty, and exits 0
   at once; the least a simulator run can do, since the driver requires a
   trace from every run. */
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char **argv) {
  if (argc < 3)
    return 1;
  const int fd = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0)
    return 1;
  return close(fd) == 0 ? 0 : 1;
}
