// SPDX-License-Identifier: MIT
#include "sandbox.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <linux/landlock.h>
#include <sched.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace quillantra::runner {
namespace {

constexpr uid_t kUnprivileged = 65534;

bool dropCapabilities() {
  prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
  for (int cap = 0; cap <= 63; ++cap) prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct none[2] = {};
  if (syscall(SYS_capset, &header, none) != 0) return false;
  __user_cap_data_struct now[2] = {};
  if (syscall(SYS_capget, &header, now) != 0) return false;
  for (const auto& part : now) {
    if (part.effective || part.permitted || part.inheritable) return false;
  }
  return true;
}

// A Landlock ruleset that handles every file access right the kernel knows and allows none.
bool denyFilesWithLandlock() {
  const long abi =
      syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  if (abi < 1) return false;
  std::uint64_t rights = (std::uint64_t{1} << 13) - 1;  // execute .. make symbolic link
  if (abi >= 2) rights |= std::uint64_t{1} << 13;       // refer
  if (abi >= 3) rights |= std::uint64_t{1} << 14;       // truncate
  if (abi >= 5) rights |= std::uint64_t{1} << 15;       // ioctl on devices
  landlock_ruleset_attr attributes{};
  attributes.handled_access_fs = rights;
  const int ruleset =
      static_cast<int>(syscall(SYS_landlock_create_ruleset, &attributes, sizeof attributes, 0));
  if (ruleset < 0) return false;
  const bool restricted = syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
  close(ruleset);
  return restricted;
}

// Replaces the root of the runner's own mount namespace by an empty, read-only one, and
// detaches the old root: from then on no path names a file, so not even a file's size or
// existence can be learnt (the filter cannot read paths, and glibc's fstat is a
// newfstatat by path). What is already open or mapped (the libraries, the status file) stays.
bool enterEmptyRoot() {
  // Nothing done here may reach the host's namespace.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  // The empty root is mounted over a folder every system has; which one does not matter, as
  // the old root and everything under it go.
  const char* at = nullptr;
  for (const char* folder : {"/tmp", "/mnt", "/proc", "/dev"}) {
    if (mount("quillantra-runner", folder, "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
              "size=4k,nr_inodes=2,mode=0555") == 0) {
      at = folder;
      break;
    }
  }
  if (!at || chdir(at) != 0) return false;
  // The new root and the old one on the same folder: the old root, stacked on top, is then
  // detached with all that is mounted under it.
  if (syscall(SYS_pivot_root, ".", ".") != 0) return false;
  if (umount2(".", MNT_DETACH) != 0) return false;
  if (chdir("/") != 0) return false;
  return mount(nullptr, "/", nullptr,
               MS_REMOUNT | MS_BIND | MS_RDONLY | MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) == 0;
}

}  // namespace

void becomeUnprivileged() {
  if (geteuid() != 0) return;
  // The C library changes every thread of the process (the engine's allocator has started
  // one already).
  if (setgroups(0, nullptr) != 0 || setresgid(kUnprivileged, kUnprivileged, kUnprivileged) != 0 ||
      setresuid(kUnprivileged, kUnprivileged, kUnprivileged) != 0) {
    _exit(7);  // never run a plugin as root
  }
}

IsolationLayers closeOff(bool inNamespaces) {
  IsolationLayers layers;
  layers.mountNamespace = inNamespaces && enterEmptyRoot();
  const bool noCapabilities = dropCapabilities();
  layers.unprivilegedUser = noCapabilities && getuid() != 0 && geteuid() != 0;
  layers.landlock = denyFilesWithLandlock();
  return layers;
}

bool bindToHost(pid_t host) {
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) return false;
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
  // The host may have ended before the signal was armed. A runner in its own PID namespace
  // sees no parent (it is that namespace's first process); its launcher armed the signal
  // before starting it, and checked that the host was still there.
  return getppid() == host || (getpid() == 1 && getppid() == 0);
}

channel::Ready selfReport() {
  channel::Ready report;
  report.ownSession = getsid(0) == getpid();
  report.noNewPrivileges = prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0) == 1;
  int signal = 0;
  if (prctl(PR_GET_PDEATHSIG, &signal) == 0) report.parentDeathSignal = signal;
  if (DIR* folder = opendir("/proc/self/fd")) {
    const int own = dirfd(folder);
    while (const dirent* entry = readdir(folder)) {
      if (entry->d_name[0] == '.') continue;
      const int fd = std::atoi(entry->d_name);
      if (fd != own) report.openDescriptors.push_back(fd);
    }
    closedir(folder);
  }
  return report;
}

bool installSystemCallFilter() {
  scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ERRNO(EPERM));
  if (!filter) return false;
  bool ok = seccomp_attr_set(filter, SCMP_FLTATR_CTL_TSYNC, 1) == 0;
  const auto allow = [&](int call) {
    ok = ok && seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) == 0;
  };
  const auto kill = [&](int call) {
    ok = ok && seccomp_rule_add(filter, SCMP_ACT_KILL_PROCESS, call, 0) == 0;
  };
  // The channel, memory, threads and their synchronisation, signals the engine sends its
  // own threads, time, and ending.
  for (int call : {
           SCMP_SYS(read),
           SCMP_SYS(write),
           SCMP_SYS(readv),
           SCMP_SYS(writev),
           SCMP_SYS(sendmsg),
           SCMP_SYS(recvmsg),
           SCMP_SYS(close),
           SCMP_SYS(lseek),
           SCMP_SYS(fstat),
           SCMP_SYS(newfstatat),
           SCMP_SYS(poll),
           SCMP_SYS(ppoll),
           SCMP_SYS(epoll_create1),
           SCMP_SYS(epoll_ctl),
           SCMP_SYS(epoll_wait),
           SCMP_SYS(epoll_pwait),
           SCMP_SYS(eventfd2),
           SCMP_SYS(pipe2),
           SCMP_SYS(timerfd_create),
           SCMP_SYS(timerfd_settime),
           SCMP_SYS(mmap),
           SCMP_SYS(munmap),
           SCMP_SYS(mremap),
           SCMP_SYS(mprotect),
           SCMP_SYS(madvise),
           SCMP_SYS(mincore),
           SCMP_SYS(brk),
           SCMP_SYS(futex),
           SCMP_SYS(set_robust_list),
           SCMP_SYS(get_robust_list),
           SCMP_SYS(rseq),
           SCMP_SYS(membarrier),
           SCMP_SYS(sched_yield),
           SCMP_SYS(sched_getaffinity),
           SCMP_SYS(sched_getparam),
           SCMP_SYS(sched_getscheduler),
           SCMP_SYS(rt_sigaction),
           SCMP_SYS(rt_sigprocmask),
           SCMP_SYS(rt_sigreturn),
           SCMP_SYS(rt_sigsuspend),
           SCMP_SYS(rt_sigtimedwait),
           SCMP_SYS(sigaltstack),
           SCMP_SYS(gettid),
           SCMP_SYS(getpid),
           SCMP_SYS(getppid),
           SCMP_SYS(getuid),
           SCMP_SYS(geteuid),
           SCMP_SYS(getgid),
           SCMP_SYS(getegid),
           SCMP_SYS(getrandom),
           SCMP_SYS(getrusage),
           SCMP_SYS(sysinfo),
           SCMP_SYS(uname),
           SCMP_SYS(clock_gettime),
           SCMP_SYS(clock_getres),
           SCMP_SYS(clock_nanosleep),
           SCMP_SYS(nanosleep),
           SCMP_SYS(gettimeofday),
           SCMP_SYS(restart_syscall),
           SCMP_SYS(exit),
           SCMP_SYS(exit_group),
       }) {
    allow(call);
  }
  const auto allowIf = [&](int call, std::initializer_list<scmp_arg_cmp> checks) {
    ok = ok && seccomp_rule_add_array(filter, SCMP_ACT_ALLOW, call,
                                      static_cast<unsigned>(checks.size()), checks.begin()) == 0;
  };
  // Signals only to the runner's own threads (the engine stops its threads that way): tgkill
  // names the process, and tkill and kill, which could name any, are refused.
  allowIf(SCMP_SYS(tgkill), {SCMP_A0(SCMP_CMP_EQ, static_cast<scmp_datum_t>(getpid()))});
  // Priority and affinity of the calling thread only, and a priority only ever lowered.
  allowIf(SCMP_SYS(setpriority),
          {SCMP_A0(SCMP_CMP_EQ, PRIO_PROCESS), SCMP_A1(SCMP_CMP_EQ, 0), SCMP_A2(SCMP_CMP_GE, 0)});
  allowIf(SCMP_SYS(getpriority), {SCMP_A0(SCMP_CMP_EQ, PRIO_PROCESS), SCMP_A1(SCMP_CMP_EQ, 0)});
  allowIf(SCMP_SYS(sched_setaffinity), {SCMP_A0(SCMP_CMP_EQ, 0)});
  allowIf(SCMP_SYS(sched_setparam), {SCMP_A0(SCMP_CMP_EQ, 0)});
  // The C library sets a new thread's ordinary policy by the thread's id; no real-time policy
  // is ever allowed, on any thread.
  for (const scmp_datum_t flags : {0, SCHED_RESET_ON_FORK}) {
    allowIf(SCMP_SYS(sched_setscheduler), {SCMP_A1(SCMP_CMP_EQ, SCHED_OTHER | flags)});
    for (const scmp_datum_t policy : {SCHED_BATCH, SCHED_IDLE}) {
      allowIf(SCMP_SYS(sched_setscheduler),
              {SCMP_A0(SCMP_CMP_EQ, 0), SCMP_A1(SCMP_CMP_EQ, policy | flags)});
    }
  }
  // Process settings: thread names and reading what is set, nothing that loosens the
  // runner's tie to its host or its limits.
  for (const scmp_datum_t option : {PR_SET_NAME, PR_GET_NAME, PR_GET_NO_NEW_PRIVS, PR_GET_PDEATHSIG,
                                    PR_GET_DUMPABLE, PR_GET_TIMERSLACK}) {
    allowIf(SCMP_SYS(prctl), {SCMP_A0(SCMP_CMP_EQ, option)});
  }
  // Threads are allowed; a new process is not.
  ok = ok && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(clone), 1,
                              SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD)) == 0;
  ok = ok && seccomp_rule_add(filter, SCMP_ACT_KILL_PROCESS, SCMP_SYS(clone), 1,
                              SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, 0)) == 0;
  // Without it the C library falls back to clone, whose flags the filter can read.
  ok = ok && seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) == 0;
  for (int call :
       {SCMP_SYS(open), SCMP_SYS(openat), SCMP_SYS(openat2), SCMP_SYS(creat),
        SCMP_SYS(open_by_handle_at), SCMP_SYS(socket), SCMP_SYS(socketpair), SCMP_SYS(connect),
        SCMP_SYS(bind), SCMP_SYS(listen), SCMP_SYS(accept), SCMP_SYS(accept4), SCMP_SYS(execve),
        SCMP_SYS(execveat), SCMP_SYS(fork), SCMP_SYS(vfork), SCMP_SYS(ptrace),
        SCMP_SYS(process_vm_readv), SCMP_SYS(process_vm_writev)}) {
    kill(call);
  }
  ok = ok && seccomp_load(filter) == 0;
  seccomp_release(filter);
  return ok;
}

}  // namespace quillantra::runner
