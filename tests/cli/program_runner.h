// Runs the built program as a child process with its arguments taken byte for byte, in the
// current directory, under conditions a test sets up by construction: a file-size or memory
// limit, another user, standard output on a given file or closed, a command in front of it
// (strace). Standard output and standard error are caught in files of the runner's own folder.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "temporary_directory.h"

struct ProgramResult {
  // The exit status, or 128 + the signal's number when a signal ended the program (as a shell
  // reports it); -1 when it did not end in time (it is then killed).
  int status = -1;
  bool signalled = false;
  std::string out, err;
};

struct ProgramConditions {
  std::optional<rlim_t> fileSizeLimit;      // RLIMIT_FSIZE, bytes
  std::optional<rlim_t> addressSpaceLimit;  // RLIMIT_AS, bytes
  std::optional<uid_t> user;                // run as this user (and its group = the same number)
  enum class Output { kCaught, kFile, kClosed } output = Output::kCaught;
  std::string outputFile;                // for kFile: standard output is appended here (/dev/full)
  std::vector<std::string> environment;  // NAME=VALUE set for the child
  std::vector<std::string> prefix;       // a command the program runs under, e.g. strace ...
  int timeoutSeconds = 180;
};

class RunningProgram {
 public:
  RunningProgram(const std::string& executable, const std::vector<std::string>& arguments,
                 const ProgramConditions& conditions = {})
      : conditions_(conditions) {
    ::chmod(folder_.path().c_str(), 0777);  // a child running as another user writes its output here
    std::vector<std::string> words = conditions.prefix;
    words.push_back(executable);
    words.insert(words.end(), arguments.begin(), arguments.end());
    // Everything the child needs is prepared here: after fork it only makes system calls.
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    // The environment with the conditions' settings in place of the same names.
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      bool replaced = false;
      for (const std::string& setting : conditions.environment)
        replaced =
            replaced || entry.compare(0, setting.find('=') + 1, setting, 0, setting.find('=') + 1) == 0;
      if (!replaced) environment.push_back(entry);
    }
    environment.insert(environment.end(), conditions.environment.begin(), conditions.environment.end());
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string outName = folder_.File("stdout"), errName = folder_.File("stderr");
    const std::string outputFile = conditions.outputFile;
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      if (conditions.fileSizeLimit) {
        const rlimit limit{*conditions.fileSizeLimit, *conditions.fileSizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
      }
      if (conditions.addressSpaceLimit) {
        const rlimit limit{*conditions.addressSpaceLimit, *conditions.addressSpaceLimit};
        ::setrlimit(RLIMIT_AS, &limit);
      }
      const int in = ::open("/dev/null", O_RDONLY);
      ::dup2(in, 0);
      const int err = ::open(errName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      ::dup2(err, 2);
      switch (conditions.output) {
        case ProgramConditions::Output::kCaught:
          ::dup2(::open(outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666), 1);
          break;
        case ProgramConditions::Output::kFile:
          ::dup2(::open(outputFile.c_str(), O_WRONLY | O_APPEND), 1);
          break;
        case ProgramConditions::Output::kClosed:
          ::close(1);
          break;
      }
      for (int fd = 3; fd < 1024; ++fd) ::close(fd);
      if (conditions.user) {
        if (::setgid(*conditions.user) != 0 || ::setuid(*conditions.user) != 0) ::_exit(126);
      }
      ::execvpe(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
  }
  ~RunningProgram() {
    if (pid_ > 0 && !finished_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  pid_t Pid() const { return pid_; }

  // Waits for the end, at most the conditions' timeout (then kills the program: a failure).
  ProgramResult Finish() {
    ProgramResult result;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(conditions_.timeoutSeconds);
    int status = 0;
    for (;;) {
      const pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) break;
      if (done < 0 && errno != EINTR) break;
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the program did not end within " << conditions_.timeoutSeconds << " s";
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        finished_ = true;
        return result;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    finished_ = true;
    if (WIFEXITED(status)) {
      result.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
      result.status = 128 + WTERMSIG(status);
      result.signalled = true;
    }
    result.out = Read(folder_.File("stdout"));
    result.err = Read(folder_.File("stderr"));
    return result;
  }

 private:
  static std::string Read(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  ProgramConditions conditions_;
  // The program's standard output and error; it runs in the test's current directory.
  const TemporaryDirectory folder_{TemporaryDirectory::kLeaveCurrent};
  pid_t pid_ = -1;
  bool finished_ = false;
};

inline ProgramResult RunProgramUnder(const std::string& executable,
                                     const std::vector<std::string>& arguments,
                                     const ProgramConditions& conditions = {}) {
  RunningProgram program(executable, arguments, conditions);
  return program.Finish();
}
