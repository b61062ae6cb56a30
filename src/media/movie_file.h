// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The movie file of a session, opened once. Every demuxer of the session
// (the reader, the index, the sound) reads this one open descriptor, so that
// a file renamed over the path or replaced while the session runs is never
// read in its place. A read that finds the file shorter than it was when
// opened marks it as changed. The demuxer format found by the first open is
// kept here and handed to the later ones, so that the same bytes are not
// probed again for every demuxer.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct AVInputFormat;

namespace media {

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
    // The demuxer format that a demuxer over this file was opened with, or
    // null before the first open. The probe is a function of the file's
    // bytes and name only, both fixed for the session, so every later open
    // would find the same one. Safe from any thread.
    const AVInputFormat *probedFormat() const { return m_format.load(std::memory_order_acquire); }
    void rememberFormat(const AVInputFormat *format) const
    {
        m_format.store(format, std::memory_order_release);
    }

private:
    MovieFile(int fd, std::string path, int64_t size, std::function<void()> onShrunk);

    int m_fd;
    std::string m_path;
    int64_t m_size;
    std::function<void()> m_onShrunk;
    mutable std::atomic<bool> m_shrunk { false };
    // One of FFmpeg's static format descriptions; never freed.
    mutable std::atomic<const AVInputFormat *> m_format { nullptr };
};

using MovieFilePtr = std::shared_ptr<const MovieFile>;

} // namespace media
