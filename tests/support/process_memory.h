// Memory figures of the running process, for load tests and benchmarks.
#pragma once

// Private bytes in MB; where the system leaves PrivateUsage at zero (Wine), the
// commit charge, which counts the same private memory.
double private_megabytes();
