/* Faults of the file system calls that put a run's results in place,
   preloaded into a real zef_run (LD_PRELOAD) by the tests:

     FAULT_NO_LINK=1       link() and linkat() fail with EPERM, as on file
                           systems without hard links (FAT, exFAT, some
                           shares)
     FAULT_RENAME_KILL=k   the process kills itself (SIGKILL) at the k-th
                           rename out of a run folder, before it happens
     FAULT_RENAME_FAIL=k[,m...]  the k-th (and m-th ...) such rename fails
                           (EIO)
     FAULT_SYNC_FAIL=path  fsync and fdatasync of that file or folder fail
                           with EIO, or with the error number
                           FAULT_SYNC_ERRNO (28: ENOSPC); with
                           FAULT_SYNC_ONCE=1 only the first one fails, as
                           the system reports a write-back error once
     FAULT_SWAP_FOLDER=folder, FAULT_SWAP_LINK=target
                           with FAULT_SWAP_ON_OPEN=suffix: when a file whose
                           path ends in suffix is first opened, a second
                           process renames the folder to "folder.moved" and
                           puts a link to target in its place (as the user
                           FAULT_SWAP_UID when that is set); the open then
                           goes on
     FAULT_SWAP_AFTER_SYNC=path, FAULT_SWAP_LINK=target
                           after the first flush of that file, a second
                           process puts a link to target in its place
     FAULT_TRACE=file      each fsync, fdatasync, rename, link and unlink
                           (and their *at forms) is appended to the file as
                           a line "call path" ("rename from to", "link from
                           to"), a path relative to a folder descriptor
                           written whole
     FAULT_KILL_AT=k       the process kills itself (SIGKILL) before the
                           k-th of those calls, whatever its path

   Only renames whose source lies in a run folder (".run/") count: the
   journal's, the moves of the commit and the put-back. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

static int counted = 0;
static int calls = 0;

/* Whether the k-th counted rename is one of the listed ones. */
static int listed(const char* name, int k) {
    const char* text = getenv(name);
    while (text && *text) {
        if (atoi(text) == k) return 1;
        text = strchr(text, ',');
        if (text) ++text;
    }
    return 0;
}

static void trace(const char* call, const char* a, const char* b) {
    ++calls;
    if (listed("FAULT_KILL_AT", calls)) raise(SIGKILL);
    const char* file = getenv("FAULT_TRACE");
    if (!file) return;
    char line[8192];
    const int n = snprintf(line, sizeof line, "%s %s%s%s\n", call, a, b ? " " : "", b ? b : "");
    if (n <= 0 || n >= (int)sizeof line) return;
    const int fd =
        (int)syscall(SYS_openat, AT_FDCWD, file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    /* One write with O_APPEND: the lines of threads do not interleave. */
    if (write(fd, line, (size_t)n) != n) {
    }
    close(fd);
}

/* The path an open descriptor was opened with. */
static void fd_path(int fd, char* path, size_t size) {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, size - 1);
    path[n > 0 ? n : 0] = 0;
}

/* The whole path of a name relative to a folder descriptor. */
static void at_path(int dirfd, const char* name, char* path, size_t size) {
    if (name[0] == '/' || dirfd == AT_FDCWD) {
        snprintf(path, size, "%s", name);
        return;
    }
    char dir[4096];
    fd_path(dirfd, dir, sizeof dir);
    snprintf(path, size, "%s/%s", dir, name);
}

/* A second process that does what another user (or another program of the
   same user) would do meanwhile; this one waits for it. */
static void second_process(int swap_folder, const char* path) {
    const char* link = getenv("FAULT_SWAP_LINK");
    if (!link || !path) return;
    const pid_t pid = fork();
    if (pid == 0) {
        /* Only system calls here: the parent has other threads. */
        const char* uid = getenv("FAULT_SWAP_UID");
        if (uid && (syscall(SYS_setgroups, 0, NULL) != 0 || syscall(SYS_setgid, atoi(uid)) != 0 ||
                    syscall(SYS_setuid, atoi(uid)) != 0))
            _exit(1);
        if (swap_folder) {
            char moved[4096];
            snprintf(moved, sizeof moved, "%s.moved", path);
            if (syscall(SYS_renameat, AT_FDCWD, path, AT_FDCWD, moved) != 0) _exit(2);
        } else if (syscall(SYS_unlinkat, AT_FDCWD, path, 0) != 0) {
            _exit(2);
        }
        _exit(syscall(SYS_symlinkat, link, AT_FDCWD, path) == 0 ? 0 : 3);
    }
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
}

static void swap_on_open(const char* path) {
    static int done = 0;
    const char* suffix = getenv("FAULT_SWAP_ON_OPEN");
    if (done || !suffix) return;
    const size_t n = strlen(path), k = strlen(suffix);
    if (n < k || strcmp(path + n - k, suffix) != 0) return;
    done = 1;
    second_process(1, getenv("FAULT_SWAP_FOLDER"));
}

#define OPEN_MODE(flags, mode)               \
    mode_t mode = 0;                         \
    if ((flags) & (O_CREAT | __O_TMPFILE)) { \
        va_list args;                        \
        va_start(args, flags);               \
        mode = (mode_t)va_arg(args, int);    \
        va_end(args);                        \
    }

int open(const char* path, int flags, ...) {
    OPEN_MODE(flags, mode)
    swap_on_open(path);
    return (int)syscall(SYS_openat, AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    OPEN_MODE(flags, mode)
    swap_on_open(path);
    return (int)syscall(SYS_openat, AT_FDCWD, path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
    OPEN_MODE(flags, mode)
    char whole[8192];
    at_path(dirfd, path, whole, sizeof whole);
    swap_on_open(whole);
    return (int)syscall(SYS_openat, dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
    OPEN_MODE(flags, mode)
    char whole[8192];
    at_path(dirfd, path, whole, sizeof whole);
    swap_on_open(whole);
    return (int)syscall(SYS_openat, dirfd, path, flags, mode);
}

static int sync_with(const char* call, int fd) {
    char path[4096];
    fd_path(fd, path, sizeof path);
    trace(call, path, NULL);
    const char* failing = getenv("FAULT_SYNC_FAIL");
    static int failed = 0;
    if (failing && strcmp(failing, path) == 0 && !(failed && getenv("FAULT_SYNC_ONCE"))) {
        failed = 1;
        const char* error = getenv("FAULT_SYNC_ERRNO");
        errno = error ? atoi(error) : EIO;
        return -1;
    }
    int (*real)(int) = (int (*)(int))dlsym(RTLD_NEXT, call);
    const int result = real(fd);
    const char* swapped = getenv("FAULT_SWAP_AFTER_SYNC");
    static int swapDone = 0;
    if (!swapDone && swapped && strcmp(swapped, path) == 0) {
        swapDone = 1;
        second_process(0, swapped);
    }
    return result;
}

int fsync(int fd) { return sync_with("fsync", fd); }

int fdatasync(int fd) { return sync_with("fdatasync", fd); }

int unlink(const char* path) {
    trace("unlink", path, NULL);
    int (*real)(const char*) = (int (*)(const char*))dlsym(RTLD_NEXT, "unlink");
    return real(path);
}

int unlinkat(int dirfd, const char* name, int flags) {
    char path[8192];
    at_path(dirfd, name, path, sizeof path);
    trace((flags & AT_REMOVEDIR) ? "rmdir" : "unlink", path, NULL);
    int (*real)(int, const char*, int) =
        (int (*)(int, const char*, int))dlsym(RTLD_NEXT, "unlinkat");
    return real(dirfd, name, flags);
}

int link(const char* from, const char* to) {
    trace("link", from, to);
    if (getenv("FAULT_NO_LINK")) {
        errno = EPERM;
        return -1;
    }
    int (*real)(const char*, const char*) =
        (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "link");
    return real(from, to);
}

int linkat(int fromdir, const char* from, int todir, const char* to, int flags) {
    char a[8192], b[8192];
    at_path(fromdir, from, a, sizeof a);
    at_path(todir, to, b, sizeof b);
    trace("link", a, b);
    if (getenv("FAULT_NO_LINK")) {
        errno = EPERM;
        return -1;
    }
    int (*real)(int, const char*, int, const char*, int) =
        (int (*)(int, const char*, int, const char*, int))dlsym(RTLD_NEXT, "linkat");
    return real(fromdir, from, todir, to, flags);
}

/* A counted rename: killed or failed as asked. */
static int counted_rename(const char* from, const char* to) {
    trace("rename", from, to);
    if (strstr(from, ".run/")) {
        ++counted;
        if (listed("FAULT_RENAME_KILL", counted)) raise(SIGKILL);
        if (listed("FAULT_RENAME_FAIL", counted)) {
            errno = EIO;
            return -1;
        }
    }
    return 0;
}

int rename(const char* from, const char* to) {
    if (counted_rename(from, to) != 0) return -1;
    int (*real)(const char*, const char*) =
        (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
    return real(from, to);
}

int renameat(int fromdir, const char* from, int todir, const char* to) {
    char a[8192], b[8192];
    at_path(fromdir, from, a, sizeof a);
    at_path(todir, to, b, sizeof b);
    if (counted_rename(a, b) != 0) return -1;
    int (*real)(int, const char*, int, const char*) =
        (int (*)(int, const char*, int, const char*))dlsym(RTLD_NEXT, "renameat");
    return real(fromdir, from, todir, to);
}
