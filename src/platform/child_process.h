#pragma once
// A program started with its standard input fed by us (frames to an encoder): a program
// that is missing or stops reading gives a clear failure, never a signal or a hang.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace gv::platform {

class ChildProcess {
 public:
  // Starts arguments[0], searched on PATH, with the arguments; its output and error output
  // go to the file `logPath`. nullptr with `error` set when it cannot start.
  static std::unique_ptr<ChildProcess> start(const std::vector<std::string>& arguments, const std::string& logPath,
                                             std::string& error);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // False once the program no longer reads (it ended or failed).
  bool write(const void* data, std::size_t bytes);
  // Closes its input and waits for it: its exit status, or -1 when it was killed.
  int finish();

 private:
  ChildProcess(int pid, int input) : pid_(pid), input_(input) {}
  int pid_;
  int input_;
  int status_ = -1;
  bool finished_ = false;
};

// Runs a program to its end with no input; its exit status, -1 when it could not start or
// was killed. Output and error output go to `logPath`.
int runProgram(const std::vector<std::string>& arguments, const std::string& logPath, std::string& error);

}  // namespace gv::platform
