/* Stand-in for the trace checker in the scaling benchmark of smcrun_par:
 * `check51 <property> <trace>` does no work and exits 51 (the property
 * held), so a sample's cost is the simulator stub plus process start-up. */
int main(void) { return 51; }
