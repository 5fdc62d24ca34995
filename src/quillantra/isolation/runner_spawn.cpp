// SPDX-License-Identifier: MIT
#include "quillantra/isolation/internal/runner_spawn.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/close_range.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quillantra {
namespace {

constexpr unsigned kUnprivileged = 65534;

// The argument the runner is told by that it started in its namespaces: it then replaces its
// root once its libraries are loaded.
constexpr char kInNamespaces[] = "--in-namespaces";

std::vector<char*> argumentVector(const std::vector<std::string>& arguments, bool inNamespaces) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  if (inNamespaces) argv.push_back(const_cast<char*>(kInNamespaces));
  argv.push_back(nullptr);
  return argv;
}

RunnerSpawn spawnPlain(const std::vector<std::string>& arguments, int channel) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_adddup2(&actions, channel, 3);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, 4);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> argv = argumentVector(arguments, false);
  char* envp[] = {nullptr};
  RunnerSpawn result;
  result.error = posix_spawn(&result.pid, argv[0], &actions, &attributes, argv.data(), envp);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return result;
}

// What the new process does between clone and exec, all prepared beforehand: it is a copy
// of a process of many threads in which only the calling thread goes on, so it allocates
// nothing, takes no lock, and changes its identity by raw system calls (the C library's
// wrappers would try to change the other, absent, threads too).
struct ChildPlan {
  char* const* argv;
  int channel;
  int go;           // read end: one byte once the host wrote the maps, hung up if the host died
  int report;       // write end: an errno if the program is not started
  int hostEnds[2];  // the host's ends of both pipes, which the new process must not hold
  bool hostIsRoot;
};

// Tells the host that the program was not started, and why (an errno), and ends.
[[noreturn]] void failChild(const ChildPlan& plan) {
  const int error = errno;
  (void)!write(plan.report, &error, sizeof error);
  _exit(127);
}

// Moves a descriptor to 10 or above, so that setting up 0 to 3 cannot overwrite it.
int moveHigh(int fd) { return fcntl(fd, F_DUPFD_CLOEXEC, 10); }

[[noreturn]] void runChild(const ChildPlan& plan) {
  close(plan.hostEnds[0]);
  close(plan.hostEnds[1]);
  char byte = 0;
  ssize_t got;
  do {
    got = read(plan.go, &byte, 1);
  } while (got < 0 && errno == EINTR);
  if (got != 1) _exit(127);  // the host gave up on it

  // A root host's process is still root's outside its namespace until it changes: it becomes
  // 65534 there too, without root's supplementary groups.
  if (plan.hostIsRoot) {
    if (prctl(PR_SET_KEEPCAPS, 1, 0, 0, 0) != 0 || syscall(SYS_setgroups, 0, nullptr) != 0 ||
        syscall(SYS_setresgid, kUnprivileged, kUnprivileged, kUnprivileged) != 0 ||
        syscall(SYS_setresuid, kUnprivileged, kUnprivileged, kUnprivileged) != 0) {
      failChild(plan);
    }
  }
  // The one capability the program keeps across exec (its user is not root in its
  // namespace): administering its own mount namespace, to replace its root later. It counts
  // for nothing outside that namespace, and the runner drops it with every other one.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct caps[2] = {};
  if (syscall(SYS_capget, &header, caps) != 0) failChild(plan);
  caps[CAP_TO_INDEX(CAP_SYS_ADMIN)].inheritable |= CAP_TO_MASK(CAP_SYS_ADMIN);
  if (syscall(SYS_capset, &header, caps) != 0 ||
      prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_RAISE, CAP_SYS_ADMIN, 0, 0) != 0) {
    failChild(plan);
  }
  // Armed after the change of user, which clears it. The host keeps the go pipe open until
  // the program has started, so a hung-up pipe now means the host died before the signal
  // was armed.
  if (prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) != 0) failChild(plan);
  pollfd entry{plan.go, POLLIN, 0};
  if (poll(&entry, 1, 0) != 0) _exit(127);
  if (setsid() < 0) failChild(plan);

  ChildPlan high = plan;
  high.report = moveHigh(plan.report);
  const int channel = moveHigh(plan.channel);
  const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
  const int null = devNull >= 0 ? moveHigh(devNull) : -1;
  if (high.report < 0 || channel < 0 || null < 0) failChild(plan);
  if (dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0 || dup2(channel, 3) < 0 ||
      syscall(SYS_close_range, 4, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
    failChild(high);
  }

  sigset_t none;
  sigemptyset(&none);
  syscall(SYS_rt_sigprocmask, SIG_SETMASK, &none, nullptr, _NSIG / 8);
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  for (int signal = 1; signal < _NSIG; ++signal) sigaction(signal, &standard, nullptr);

  char* envp[] = {nullptr};
  execve(plan.argv[0], plan.argv, envp);
  failChild(high);
}

bool writeFile(const char* path, const char* text) {
  const int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const auto size = static_cast<ssize_t>(std::strlen(text));
  const bool written = write(fd, text, static_cast<std::size_t>(size)) == size;
  close(fd);
  return written;
}

// The new process's user and group 65534 stand for 65534 outside when the host is root,
// else for the host's own user and group (the only ones a user may map). A user's process
// must give up setgroups first; root's keeps it to drop its supplementary groups.
bool writeIdentityMaps(pid_t pid, bool hostIsRoot) {
  const unsigned uid = hostIsRoot ? kUnprivileged : geteuid();
  const unsigned gid = hostIsRoot ? kUnprivileged : getegid();
  char path[64], line[64];
  if (!hostIsRoot) {
    std::snprintf(path, sizeof path, "/proc/%d/setgroups", static_cast<int>(pid));
    if (!writeFile(path, "deny") && errno != ENOENT) return false;
  }
  std::snprintf(path, sizeof path, "/proc/%d/uid_map", static_cast<int>(pid));
  std::snprintf(line, sizeof line, "%u %u 1\n", kUnprivileged, uid);
  if (!writeFile(path, line)) return false;
  std::snprintf(path, sizeof path, "/proc/%d/gid_map", static_cast<int>(pid));
  std::snprintf(line, sizeof line, "%u %u 1\n", kUnprivileged, gid);
  return writeFile(path, line);
}

void closeBoth(int (&fds)[2]) {
  if (fds[0] >= 0) close(fds[0]);
  if (fds[1] >= 0) close(fds[1]);
}

void reap(pid_t pid) {
  kill(pid, SIGKILL);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// The runner in its namespaces, or nothing (pid -1) when the kernel refused them or the
// program could not be started in them: the caller then starts it without.
RunnerSpawn spawnInNamespaces(const std::vector<std::string>& arguments, int channel) {
  int go[2] = {-1, -1}, report[2] = {-1, -1};
  if (pipe2(go, O_CLOEXEC) != 0) return {};
  if (pipe2(report, O_CLOEXEC) != 0) {
    closeBoth(go);
    return {};
  }
  const std::vector<char*> argv = argumentVector(arguments, true);
  const ChildPlan plan{argv.data(), channel, go[0], report[1], {go[1], report[0]}, geteuid() == 0};
  // Like fork, but into new namespaces (a process of many threads may create a user
  // namespace only for a child, never for itself).
  const long pid = syscall(
      SYS_clone, CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNET | CLONE_NEWNS | CLONE_NEWIPC | SIGCHLD,
      nullptr, nullptr, nullptr, 0);
  if (pid == 0) runChild(plan);
  close(go[0]);
  close(report[1]);
  if (pid < 0) {
    close(go[1]);
    close(report[0]);
    return {};
  }
  const auto child = static_cast<pid_t>(pid);
  if (!writeIdentityMaps(child, plan.hostIsRoot) || write(go[1], "g", 1) != 1) {
    close(go[1]);
    close(report[0]);
    reap(child);
    return {};
  }
  int failure = 0;
  ssize_t got;
  do {
    got = read(report[0], &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  close(go[1]);
  close(report[0]);
  if (got == 0) return RunnerSpawn{child, 0, true};  // the program started
  // Whatever failed (the program may be out of reach of user 65534, say), the runner is
  // started as without namespaces, which reports its own error if it cannot start at all.
  reap(child);
  return {};
}

}  // namespace

RunnerSpawn spawnRunner(const std::vector<std::string>& arguments, int channel, bool namespaces) {
  if (namespaces) {
    const RunnerSpawn spawned = spawnInNamespaces(arguments, channel);
    if (spawned.pid > 0) return spawned;
  }
  return spawnPlain(arguments, channel);
}

}  // namespace quillantra
