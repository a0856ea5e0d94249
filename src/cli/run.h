#pragma once
// qvlk as a function: the arguments after the program's name in, the output on
// the two streams, the exit status back. main() and the tests call it.

#include <ostream>
#include <string>
#include <vector>

namespace qvlk::cli {

int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

} // namespace qvlk::cli
