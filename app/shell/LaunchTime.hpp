#pragma once

namespace kestrova {

// The absolute time at which the process started (seconds since 2001-01-01),
// taken as the very first statement of main; 0 until then.
double launchTime();
// Records the current absolute time as the launch instant.
void recordLaunchTime();

}  // namespace kestrova
