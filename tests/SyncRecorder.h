#pragma once

// Watches the fsync() and fdatasync() calls of the test process, to show that a writer puts
// a file's data on disk before the file takes its target's place (the test binary's own
// definitions of both record the call and pass it on to the C library).

#include <sys/types.h>

#include <filesystem>
#include <mutex>
#include <vector>

class SyncRecorder {
public:
    explicit SyncRecorder(std::filesystem::path target);
    ~SyncRecorder();
    SyncRecorder(const SyncRecorder&) = delete;
    SyncRecorder& operator=(const SyncRecorder&) = delete;

    // True when the file now at the target was synced, at its present size, while something
    // else was still at the target.
    bool syncedBeforeInPlace() const;

    void record(int fd); // called by the replaced functions

private:
    struct Sync {
        dev_t device;
        ino_t inode;
        off_t size;
        bool inPlace; // the synced file was already the target
    };
    const std::filesystem::path target_;
    mutable std::mutex mutex_;
    std::vector<Sync> syncs_;
};
