// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The movie file of a session, opened once. Every demuxer of the session
// (the reader, the index, the sound) reads this one open descriptor, so that
// a file renamed over the path or replaced while the session runs is never
// read in its place. A read that finds the file shorter than it was when
// opened marks it as changed. What the first demuxer found when it probed
// the file is kept here and handed to the later ones (input_probe.h), so
// that the same bytes are not probed again for every demuxer.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

struct AVInputFormat;

namespace media {

class InputProbe;

class MovieFile
{
public:
    // Opens `path` for reading: a regular, non-empty file. Throws MediaError
    // with a one-line reason (no path in it). `onShrunk` is called once, on
    // the thread of the read that first finds the file shorter.
    static std::shared_ptr<const MovieFile> open(
        const std::string &path, std::function<void()> onShrunk = {});
    ~MovieFile();
    MovieFile(const MovieFile &) = delete;
    MovieFile &operator=(const MovieFile &) = delete;

    const std::string &path() const { return m_path; }
    // The size when it was opened.
    int64_t openedSize() const { return m_size; }
    // Its size now (-1 when it cannot be known).
    int64_t currentSize() const;
    // Reads `size` bytes at `offset`; the count read, 0 at the end, or a
    // negative errno. A read that ends before the size it had when opened
    // marks the file as shrunk. Safe from any thread.
    int64_t readAt(uint8_t *buf, int64_t size, int64_t offset) const;
    // A read found the file shorter than when it was opened.
    bool shrunk() const { return m_shrunk.load(std::memory_order_relaxed); }
    // What the first demuxer over this file found when it probed it (its
    // format, its streams), or null before that. The probes are functions
    // of the file's bytes and name only, both fixed for the session, so
    // every later demuxer would find the same. Safe from any thread.
    std::shared_ptr<const InputProbe> probe() const;
    // Keeps `probe` unless one is kept already that hands on as much.
    void rememberProbe(std::shared_ptr<const InputProbe> probe) const;
    // The probe's format, or null.
    const AVInputFormat *probedFormat() const;
    // Makes the caller the one demuxer probing this file's streams, after
    // waiting while another one does: what that one finds, a later demuxer
    // can take instead of probing the same bytes at the same time. False
    // when `stop` said so first. A claim is ended by releaseStreamProbe(),
    // after what it found is remembered.
    bool claimStreamProbe(const std::function<bool()> &stop) const;
    void releaseStreamProbe() const;

private:
    MovieFile(int fd, std::string path, int64_t size, std::function<void()> onShrunk);

    int m_fd;
    std::string m_path;
    int64_t m_size;
    std::function<void()> m_onShrunk;
    mutable std::atomic<bool> m_shrunk { false };
    mutable std::mutex m_probeLock;
    mutable std::shared_ptr<const InputProbe> m_probe; // guarded by m_probeLock
    mutable bool m_probing = false; // a stream probe is claimed; guarded by m_probeLock
    mutable std::condition_variable m_probeReleased;
};

using MovieFilePtr = std::shared_ptr<const MovieFile>;

} // namespace media
