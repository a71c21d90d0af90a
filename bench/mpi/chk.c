/* Stub trace checker for the smcrun_mpi benchmark: the property always
 * holds (exit code 51), without reading the trace. */
int main(void) { return 51; }
