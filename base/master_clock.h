#pragma once
// The machine's master clock as a unit may push it: register accesses that take effect part-way into
// the CPU's cycle run its ticks ahead (the bus engine, machine/bus.cpp, runs them).
namespace tw {

// Runs master ticks ahead of the cycle's schedule; the next bus cycle resumes where this stopped.
void advance_master_clock(int ticks);

}  // namespace tw
