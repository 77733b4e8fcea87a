// Runs the built brenko-config with a private XDG_CONFIG_HOME and given
// standard input, and collects what it printed.
#pragma once
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

extern char** environ;

struct ToolRun {
  int exitCode = -1;
  std::string out, err;
};

// Output goes to files in a temporary directory, not pipes, so a tool that prints a lot cannot
// block on a full pipe while the parent waits. An empty input gives the tool an immediate end of
// file.
inline ToolRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                          const std::string& configHome, const std::string& input = "") {
  TempDir io;
  WriteWholeFile(io / "in", input);
  std::vector<std::string> env = {"XDG_CONFIG_HOME=" + configHome, "LANG=C.UTF-8"};
  // Inherited values of the two variables are dropped, so the list holds one entry for each and
  // the private ones count.
  for (char** e = environ; *e; ++e) {
    std::string var = *e;
    if (var.rfind("XDG_CONFIG_HOME=", 0) != 0 && var.rfind("LANG=", 0) != 0) env.push_back(var);
  }
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The pointers are taken only after env is complete, because a later push_back could move the
  // strings.
  std::vector<char*> envp;
  for (std::string& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);

  pid_t pid = fork();
  if (pid == 0) {
    int in = open((io / "in").c_str(), O_RDONLY);
    int out = open((io / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open((io / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execve(program.c_str(), argv.data(), envp.data());
    // Reached only when execve fails; _exit skips the destructors and exit handlers copied from
    // the parent.
    _exit(127);
  }
  ToolRun run;
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  run.out = ReadWholeFile(io / "out");
  run.err = ReadWholeFile(io / "err");
  return run;
}
