#pragma once
// The pieces of the texts written for people (the help, the manuals) that
// differ between the systems qvlk is built for: how a port is named and
// globbed, how a shell passes a glob on, what stops the program, where the
// manual is. Every piece is written for each system, so a text can be filled
// for either on any machine (the tests hold the Windows help on Linux).

#include <string_view>

namespace qvlk::cli {

enum class System { Posix, Windows };

#ifdef _WIN32
inline constexpr System kThisSystem = System::Windows;
#else
inline constexpr System kThisSystem = System::Posix;
#endif

// The piece named (upper case, "PORT_OPTION") as the system has it. Throws
// std::invalid_argument for a name that no piece has.
std::string_view systemText(std::string_view name, System system);

} // namespace qvlk::cli
