#pragma once
// Standard input as a stream that reports read errors: std::cin's stdio buffer takes a
// failing read (a folder given as input, a closed descriptor) for the end of the input.

#include <istream>

namespace vaxtel::cli {

// The process's standard input (descriptor 0), read with read(2). A read error puts the
// stream in its bad state and reaches the reader as std::system_error carrying the error
// number (badbit is in the stream's exceptions()).
std::istream& process_stdin();

}  // namespace vaxtel::cli
