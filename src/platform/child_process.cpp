/*
 * Starts programs with posix_spawnp, sending their output and error output to one log file.
 * ChildProcess::start gives the child one end of a socket pair as its standard input and keeps the
 * other for write. finish closes our end so the child sees end of input, then reaps it and keeps
 * the status, and the destructor calls finish. runProgram gives the child /dev/null as input and
 * waits for it directly.
 */
#include "platform/child_process.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace gv::platform {

namespace {

// Starts the program with `input` (or nothing) as its standard input. The pid, or -1.
int spawn(const std::vector<std::string>& arguments, int input, const std::string& logPath, std::string& error) {
  if (arguments.empty()) {
    error = "no program named";
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The socket end carries close-on-exec, but the copy dup2 makes onto standard input does not, so
  // only that copy reaches the program.
  if (input >= 0)
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The log is opened on output first and then copied onto error output, so both share one open
  // file and one offset.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<char*> argv;
  // The API takes char*; the strings outlive the call.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    error = failed == ENOENT ? "not found" : std::strerror(failed);
    return -1;
  }
  return pid;
}

int waitFor(int pid) {
  int status = 0;
  // Retried when a signal interrupts the wait.
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  // A child ended by a signal has no exit status and gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::start(const std::vector<std::string>& arguments,
                                                  const std::string& logPath, std::string& error) {
  // A socket pair rather than a pipe: writes to a reader that has gone fail with an error
  // instead of raising SIGPIPE, which would end the whole program.
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  // Each end is made one-way: the child's end only reads, ours only writes.
  shutdown(ends[0], SHUT_WR);
  shutdown(ends[1], SHUT_RD);
  const int pid = spawn(arguments, ends[0], logPath, error);
  // Our copy of the child's end is closed, so once the child exits nobody reads and send fails
  // instead of filling the buffer.
  close(ends[0]);
  if (pid < 0) {
    close(ends[1]);
    return nullptr;
  }
  return std::unique_ptr<ChildProcess>(new ChildProcess(pid, ends[1]));
}

ChildProcess::~ChildProcess() { finish(); }

bool ChildProcess::write(const void* data, std::size_t bytes) {
  if (input_ < 0) return false;
  const auto* at = static_cast<const char*>(data);
  while (bytes > 0) {
    // Loops over partial sends; MSG_NOSIGNAL also keeps a closed reader from raising SIGPIPE.
    ssize_t sent = send(input_, at, bytes, MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    at += sent;
    bytes -= static_cast<std::size_t>(sent);
  }
  return true;
}

int ChildProcess::finish() {
  // Later calls, including the destructor's, return the kept status without waiting again.
  if (finished_) return status_;
  finished_ = true;
  // Closing input first gives the child end of input; waiting while it still read would never
  // return.
  if (input_ >= 0) close(input_);
  input_ = -1;
  status_ = waitFor(pid_);
  return status_;
}

int runProgram(const std::vector<std::string>& arguments, const std::string& logPath, std::string& error) {
  const int pid = spawn(arguments, -1, logPath, error);
  return pid < 0 ? -1 : waitFor(pid);
}

}  // namespace gv::platform
