/* A trivial compiled tool: exits at once with the status given at build
   time (0 for the stub simulator, 51 for the stub checker). */
int main(void) { return EXIT_CODE; }
