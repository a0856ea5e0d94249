#pragma once
// This program's number among the processes that run now: no other running
// process has it, so a file named with it is this run's alone.

namespace qvlk {

unsigned long processId();

} // namespace qvlk
