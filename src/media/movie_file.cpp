// SPDX-License-Identifier: GPL-3.0-or-later
#include "movie_file.h"

#include "input_probe.h"
#include "media_error.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace media {

namespace {

    // The reason an open of the path failed, in the engine's words.
    std::string reasonOf(int err)
    {
        switch (err) {
        case ENOENT:
        case ENOTDIR:
            return "no such file";
        case ELOOP:
            return "a loop of symbolic links";
        case EACCES:
        case EPERM:
            return "permission denied";
        default:
            return std::strerror(err);
        }
    }

} // namespace

std::shared_ptr<const MovieFile> MovieFile::open(
    const std::string &path, std::function<void()> onShrunk)
{
    // Non-blocking, so that a FIFO or a device named like a movie cannot hang
    // the open; a regular file reads the same either way.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        throw MediaError(reasonOf(errno));
    struct stat st
    {
    };
    if (fstat(fd, &st) != 0) {
        // close() may overwrite errno, so the reason is kept first.
        int err = errno;
        ::close(fd);
        throw MediaError(reasonOf(err));
    }
    // The order matters: a directory is not a regular file either, so it is tested first to get
    // its own message.
    const char *refusal = S_ISDIR(st.st_mode) ? "is a directory"
        : !S_ISREG(st.st_mode)                ? "not a regular file"
        : st.st_size == 0                     ? "the file is empty"
                                              : nullptr;
    if (refusal) {
        ::close(fd);
        throw MediaError(refusal);
    }
    // From here the object owns the descriptor, and its destructor closes it.
    return std::shared_ptr<const MovieFile>(
        new MovieFile(fd, path, int64_t(st.st_size), std::move(onShrunk)));
}

MovieFile::MovieFile(int fd, std::string path, int64_t size, std::function<void()> onShrunk)
    : m_fd(fd)
    , m_path(std::move(path))
    , m_size(size)
    , m_onShrunk(std::move(onShrunk))
{
}

MovieFile::~MovieFile()
{
    ::close(m_fd);
}

int64_t MovieFile::currentSize() const
{
    struct stat st
    {
    };
    // Asks the descriptor, not the path, so the answer stays with the opened file even if the path
    // is renamed or replaced.
    return fstat(m_fd, &st) == 0 ? int64_t(st.st_size) : -1;
}

// Returns the bytes read, 0 at the end, or a negated errno, which readFile turns into an FFmpeg
// error. The position is passed in, so demuxers sharing the descriptor do not move each other.
int64_t MovieFile::readAt(uint8_t *buf, int64_t size, int64_t offset) const
{
    ssize_t n;
    do
        n = pread(m_fd, buf, size_t(size), off_t(offset));
    while (n < 0 && errno == EINTR);
    if (n < 0)
        return -errno;
    // With 1000 bytes at open, a read of 400 at 700 that gives 300 reaches the old end and is
    // ordinary; one that gives 100 stops at 800, so the file has shrunk. The exchange comes after
    // the size tests and lets the callback run once at most, on the reading thread.
    if (n < size && offset + n < m_size && !m_shrunk.exchange(true) && m_onShrunk)
        m_onShrunk();
    return n;
}

std::shared_ptr<const InputProbe> MovieFile::probe() const
{
    std::lock_guard lock(m_probeLock);
    return m_probe;
}

void MovieFile::rememberProbe(std::shared_ptr<const InputProbe> probe) const
{
    std::lock_guard lock(m_probeLock);
    // The first result stays, except that one without streams gives way to one that hands them on.
    if (!m_probe || (probe->handsStreams() && !m_probe->handsStreams()))
        m_probe = std::move(probe);
}

// After true the caller must call releaseStreamProbe(), or later claims wait until their stop()
// ends them. stop() runs under m_probeLock, so it must not call back into the probe methods.
bool MovieFile::claimStreamProbe(const std::function<bool()> &stop) const
{
    // How often a waiting demuxer looks whether it should stop: its
    // interrupter has no wake-up of its own.
    constexpr std::chrono::milliseconds stopPoll { 5 };
    std::unique_lock lock(m_probeLock);
    while (m_probing) {
        if (stop())
            return false;
        // The wait gives up the lock, so the holder can remember its probe and release the claim.
        m_probeReleased.wait_for(lock, stopPoll);
    }
    m_probing = true;
    return true;
}

void MovieFile::releaseStreamProbe() const
{
    {
        std::lock_guard lock(m_probeLock);
        m_probing = false;
    }
    m_probeReleased.notify_all();
}

const AVInputFormat *MovieFile::probedFormat() const
{
    std::shared_ptr<const InputProbe> p = probe();
    return p ? p->format() : nullptr;
}

} // namespace media
