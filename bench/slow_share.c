/* A folder seen through FUSE as a network share sees it: every request that goes to the "server"
 * waits a round trip (1 ms by default) before it is served from the folder below. Attributes and
 * names are kept by the kernel for a second, as a share's client keeps them, so that not every
 * lookup pays the wait; file data is not, so each open reads through the wait again.
 *
 * Usage: slow_share FOLDER MOUNTPOINT [WAIT_US]   (runs until fusermount3 -u MOUNTPOINT)
 */
#define FUSE_USE_VERSION 31
#define _GNU_SOURCE

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

static char below[PATH_MAX];
static long wait_us = 1000;

/* The requests served, by kind, told when the share is unmounted. */
enum { Lookup, List, Open, Read, Write, Change, Kinds };
static const char* const kind_names[Kinds] = {"lookup", "list", "open", "read", "write", "change"};
static volatile long served[Kinds];

static void round_trip(int kind)
{
    __sync_add_and_fetch(&served[kind], 1);
    struct timespec wait = {wait_us / 1000000, (wait_us % 1000000) * 1000};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) { }
}

/* The path below the served folder; -ENAMETOOLONG where it does not fit. */
static int real_path(const char* path, char* real)
{
    int made = snprintf(real, PATH_MAX, "%s%s", below, path);
    return made < 0 || made >= PATH_MAX ? -ENAMETOOLONG : 0;
}

#define REAL(path, kind)                                                                                               \
    char real[PATH_MAX];                                                                                               \
    if (real_path(path, real) != 0)                                                                                    \
        return -ENAMETOOLONG;                                                                                          \
    round_trip(kind)

static void* share_init(struct fuse_conn_info* connection, struct fuse_config* config)
{
    (void)connection;
    config->use_ino = 1;
    config->entry_timeout = 1.0;
    config->attr_timeout = 1.0;
    config->negative_timeout = 1.0;
    return NULL;
}

static void share_destroy(void* data)
{
    (void)data;
    for (int kind = 0; kind < Kinds; ++kind) {
        fprintf(stderr, "%s%s %ld", kind == 0 ? "served: " : ", ", kind_names[kind], served[kind]);
    }
    fprintf(stderr, "\n");
}

static int share_getattr(const char* path, struct stat* status, struct fuse_file_info* file)
{
    (void)file;
    REAL(path, Lookup);
    return lstat(real, status) == 0 ? 0 : -errno;
}

static int share_readdir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t offset,
                         struct fuse_file_info* file, enum fuse_readdir_flags flags)
{
    (void)offset, (void)file, (void)flags;
    REAL(path, List);
    DIR* folder = opendir(real);
    if (folder == NULL) {
        return -errno;
    }
    struct dirent* entry;
    while ((entry = readdir(folder)) != NULL) {
        struct stat status;
        memset(&status, 0, sizeof status);
        status.st_ino = entry->d_ino;
        status.st_mode = (mode_t)DTTOIF(entry->d_type);
        if (fill(buffer, entry->d_name, &status, 0, 0) != 0) {
            break;
        }
    }
    closedir(folder);
    return 0;
}

static int share_open(const char* path, struct fuse_file_info* file)
{
    REAL(path, Open);
    int handle = open(real, file->flags);
    if (handle < 0) {
        return -errno;
    }
    file->fh = (uint64_t)handle;
    return 0;
}

static int share_create(const char* path, mode_t mode, struct fuse_file_info* file)
{
    REAL(path, Change);
    int handle = open(real, file->flags, mode);
    if (handle < 0) {
        return -errno;
    }
    file->fh = (uint64_t)handle;
    return 0;
}

static int share_read(const char* path, char* buffer, size_t size, off_t offset, struct fuse_file_info* file)
{
    (void)path;
    round_trip(Read);
    ssize_t got = pread((int)file->fh, buffer, size, offset);
    return got < 0 ? -errno : (int)got;
}

static int share_write(const char* path, const char* buffer, size_t size, off_t offset, struct fuse_file_info* file)
{
    (void)path;
    round_trip(Write);
    ssize_t put = pwrite((int)file->fh, buffer, size, offset);
    return put < 0 ? -errno : (int)put;
}

static int share_release(const char* path, struct fuse_file_info* file)
{
    (void)path;
    close((int)file->fh);
    return 0;
}

static int share_fsync(const char* path, int data_only, struct fuse_file_info* file)
{
    (void)path;
    round_trip(Write);
    return (data_only ? fdatasync((int)file->fh) : fsync((int)file->fh)) == 0 ? 0 : -errno;
}

static int share_truncate(const char* path, off_t size, struct fuse_file_info* file)
{
    REAL(path, Change);
    int done = file != NULL ? ftruncate((int)file->fh, size) : truncate(real, size);
    return done == 0 ? 0 : -errno;
}

static int share_unlink(const char* path)
{
    REAL(path, Change);
    return unlink(real) == 0 ? 0 : -errno;
}

static int share_mkdir(const char* path, mode_t mode)
{
    REAL(path, Change);
    return mkdir(real, mode) == 0 ? 0 : -errno;
}

static int share_rmdir(const char* path)
{
    REAL(path, Change);
    return rmdir(real) == 0 ? 0 : -errno;
}

static int share_rename(const char* from, const char* to, unsigned int flags)
{
    char real_to[PATH_MAX];
    if (flags != 0) {
        return -EINVAL;
    }
    if (real_path(to, real_to) != 0) {
        return -ENAMETOOLONG;
    }
    REAL(from, Change);
    return rename(real, real_to) == 0 ? 0 : -errno;
}

static int share_chmod(const char* path, mode_t mode, struct fuse_file_info* file)
{
    (void)file;
    REAL(path, Change);
    return chmod(real, mode) == 0 ? 0 : -errno;
}

static int share_utimens(const char* path, const struct timespec times[2], struct fuse_file_info* file)
{
    (void)file;
    REAL(path, Change);
    return utimensat(AT_FDCWD, real, times, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : -errno;
}

static int share_statfs(const char* path, struct statvfs* status)
{
    REAL(path, Lookup);
    return statvfs(real, status) == 0 ? 0 : -errno;
}

static const struct fuse_operations share_operations = {
    .init = share_init,
    .destroy = share_destroy,
    .getattr = share_getattr,
    .readdir = share_readdir,
    .open = share_open,
    .create = share_create,
    .read = share_read,
    .write = share_write,
    .release = share_release,
    .fsync = share_fsync,
    .truncate = share_truncate,
    .unlink = share_unlink,
    .mkdir = share_mkdir,
    .rmdir = share_rmdir,
    .rename = share_rename,
    .chmod = share_chmod,
    .utimens = share_utimens,
    .statfs = share_statfs,
};

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4 || realpath(argv[1], below) == NULL) {
        fprintf(stderr, "usage: slow_share FOLDER MOUNTPOINT [WAIT_US]\n");
        return 2;
    }
    if (argc == 4) {
        wait_us = strtol(argv[3], NULL, 10);
    }
    /* In the foreground, on many threads, as a share's server answers several requests at once. */
    char* fuse_argv[] = {argv[0], argv[2], "-f", "-o", "default_permissions", NULL};
    return fuse_main(5, fuse_argv, &share_operations, NULL);
}
