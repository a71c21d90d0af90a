/* The stub tool of the benchmarks: exits at once with the status given at
   build time, -DEXIT_CODE=0 for a stub simulator, 51 for a stub checker
   (the property held, without reading the trace). */
int main(void) { return EXIT_CODE; }
