#pragma once
// The standard streams of a command-line program, made fit for it before it
// reads or writes anything.

namespace qvlk {

// Elsewhere: a standard descriptor the caller closed would be the next one a
// port takes, and the report, a trace or a file given as "-" would go to the
// module. Each such one is held by /dev/null opened the other way round, so
// that using it fails as it would have failed closed. And a reader of the
// output that went away (qvlk read | head -1) makes the writes fail instead
// of ending the program in the middle of an exchange.
// Windows: the C runtime would write each "\n" as "\r\n" and read "\r\n" as
// "\n": the three streams are binary, so that the profiles, the JSON and the
// reports stay byte for byte what the program writes elsewhere, and a
// profile from either system reads the same.
void prepareStandardStreams();

} // namespace qvlk
