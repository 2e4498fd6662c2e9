/*
 * Replaces fsync and fdatasync for the process: each call is reported to the recorder last
 * constructed, if still alive, then passed on to the next definition dlsym finds.
 * syncedBeforeInPlace matches the recorded file identities and sizes against whatever now sits at
 * the target.
 */
#include "tests/SyncRecorder.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

namespace {

std::atomic<SyncRecorder*> gRecorder{nullptr};

template <class F> F next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int fsync(int fd) {
    if (SyncRecorder* r = gRecorder.load()) r->record(fd);
    static const auto real = next<int (*)(int)>("fsync");
    return real(fd);
}

extern "C" int fdatasync(int fd) {
    if (SyncRecorder* r = gRecorder.load()) r->record(fd);
    static const auto real = next<int (*)(int)>("fdatasync");
    return real(fd);
}

SyncRecorder::SyncRecorder(std::filesystem::path target) : target_(std::move(target)) {
    gRecorder.store(this);
}

SyncRecorder::~SyncRecorder() {
    gRecorder.store(nullptr);
}

void SyncRecorder::record(int fd) {
    struct stat file {};
    // Syncs of pipes, sockets or directories are skipped, and so is a call whose fstat fails.
    if (::fstat(fd, &file) != 0 || !S_ISREG(file.st_mode)) return;
    struct stat target {};
    const bool inPlace = ::stat(target_.c_str(), &target) == 0 && target.st_dev == file.st_dev &&
                         target.st_ino == file.st_ino;
    const std::lock_guard lock(mutex_);
    syncs_.push_back({file.st_dev, file.st_ino, file.st_size, inPlace});
}

bool SyncRecorder::syncedBeforeInPlace() const {
    struct stat target {};
    if (::stat(target_.c_str(), &target) != 0) return false;
    const std::lock_guard lock(mutex_);
    for (const Sync& s : syncs_)
        if (s.device == target.st_dev && s.inode == target.st_ino && s.size == target.st_size &&
            !s.inPlace)
            return true;
    return false;
}
