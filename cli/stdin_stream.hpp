#pragma once
// Standard input as a stream that reports read errors: std::cin's stdio buffer takes a
// failing read (a folder given as input, a closed descriptor) for the end of the input.

#include <istream>

namespace vaxtel::cli {

// The process's standard input (descriptor 0), read with read(2). A read error puts the
// stream in its bad state and reaches the reader as std::system_error carrying the error
// number (badbit is in the stream's exceptions()).
std::istream& process_stdin();

// Where a run reads its input from: a stream it was given (a test's), or the process's
// standard input, whose stream is made when first read. Making any C++ stream sets up the
// runtime's locale, a large part of a short run that reads nothing.
class Input {
 public:
  Input() = default;                                  // standard input
  Input(std::istream& stream) : m_stream(&stream) {}  // implicit: a test's stream stands in

  std::istream& get() const { return m_stream != nullptr ? *m_stream : process_stdin(); }

 private:
  std::istream* m_stream = nullptr;
};

}  // namespace vaxtel::cli
