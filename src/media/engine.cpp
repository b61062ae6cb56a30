// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine_impl.h"
#include "frame_window.h"
#include "timestamps.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include <malloc.h>

extern "C" {
#include <libavutil/display.h>
}

namespace media {

// ---- Impl: caller's thread -------------------------------------------------

static int rotationOf(const AVStream *st)
{
    const uint8_t *matrix = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
    if (!matrix)
        return 0;
    double angle = -av_display_rotation_get(reinterpret_cast<const int32_t *>(matrix));
    if (std::isnan(angle))
        return 0;
    int quarter = int(std::lround(angle / 90.0)) % 4;
    return (quarter + 4) % 4 * 90;
}

void Engine::Impl::open(const std::string &path)
{
    close();
    m_openStarted = SteadyClock::now();
    m_interrupter.abort = false;
    m_interrupter.setDeadline(tuning::openDeadline);
    AvFramePtr first;
    CacheNeed need;
    try {
        first = openVideo(path, need);
    } catch (...) {
        m_indexBuild.reset();
        m_reader.reset();
        m_file.reset();
        m_info = {};
        m_plan = {};
        m_interrupter.clearDeadline();
        throw;
    }
    m_interrupter.clearDeadline();
    m_path = path;
    m_sound.setClip(m_file, m_audioStream, m_videoStart);
    FramePtr frame0 = makeVideoFrame(std::move(first), 0, *m_reader, m_estFps);
    // A damaged first picture is decoded again on one thread when it is
    // asked for: what frame threads conceal differs from one decoding to the next.
    if (!DamageFilter::damaged(*frame0->avFrame()))
        m_cache.insert(frame0);
    resetShared(frame0, need);
    m_indexThread = std::thread([this] { indexMain(); });
    m_videoThread = std::thread([this] { videoMain(); });
    m_deliveryThread = std::thread([this] { deliveryMain(); });
    m_presentThread
        = std::thread([this] { Presenter(m_box, m_indexSlot, m_playQueue, m_clock).run(); });
    m_openReturned = SteadyClock::now();
}

AvFramePtr Engine::Impl::openVideo(const std::string &path, CacheNeed &need)
{
    int byCpus;
    EngineSettings settings;
    std::function<void()> onShrunk;
    {
        MutexLock lock(m_budgetMutex);
        onShrunk = m_fileChangedCb;
        byCpus = defaultDecodeThreads();
        settings = m_settings;
    }
    DecodePlan plan;
    auto threadsFor = [&](const AVFormatContext &fmt, const AVStream &st) {
        // The budget follows the picture size, and goes no further than
        // what stepping needs of it.
        const int64_t budget = cacheBudgetFor(settings, st.codecpar->width, st.codecpar->height);
        const int requested = settings.decodeThreads > 0
            ? settings.decodeThreads
            : defaultThreadsForPicture(byCpus, int64_t(st.codecpar->width) * st.codecpar->height);
        plan = planDecoding(*st.codecpar, budget, requested, indexNeedsDecoding(&fmt));
        AVRational rate = av_guess_frame_rate(
            const_cast<AVFormatContext *>(&fmt), const_cast<AVStream *>(&st), nullptr);
        need.pixels = int64_t(st.codecpar->width) * st.codecpar->height;
        need.fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
        m_cache.setBudget(budgetForNeed(
            need, plan.pictureBytes, plan.videoHeldFrames + plan.indexHeldFrames, budget));
        return plan.threads;
    };
    // The file calls its copy of the callback: a read takes no engine lock.
    m_file = MovieFile::open(path, std::move(onShrunk));
    // The index is built from here on, beside the reader's stream probe and
    // the first frame's decoding; its decoding pass waits for its threads.
    m_indexBuild = std::make_unique<IndexBuild>(m_file);
    m_reader = std::make_unique<VideoReader>(m_file, threadsFor, &m_interrupter);
    m_indexBuild->setThreads(plan.indexThreads);
    // Until the index is built its decoding pass may hold pictures too.
    m_cache.setReserveFrames(plan.videoHeldFrames + plan.indexHeldFrames);
    m_plan = plan;
    AVFormatContext *fmt = m_reader->format();
    const AVStream *st = m_reader->stream();
    m_info = describe(*fmt, *st);
    m_timeBase = st->time_base;
    m_audioStream = findAudioStream(fmt, m_reader->streamIndex());
    m_info.hasAudio = m_audioStream >= 0;
    AvFramePtr first = m_reader->firstFrame();
    if (!first)
        throw MediaError(m_interrupter.shouldStop() ? "the file takes too long to read"
                                                    : "no decodable video frames");
    noteTiming(*first, *fmt, *st);
    return first;
}

StreamInfo Engine::Impl::describe(AVFormatContext &fmt, const AVStream &st) const
{
    StreamInfo info;
    const AVCodecParameters *par = st.codecpar;
    info.width = par->width;
    info.height = par->height;
    AVRational sar = av_guess_sample_aspect_ratio(&fmt, const_cast<AVStream *>(&st), nullptr);
    if (sar.num > 0 && sar.den > 0)
        av_reduce(&info.sarNum, &info.sarDen, sar.num, sar.den, 1 << 30);
    info.rotation = rotationOf(&st);
    AVRational rate = av_guess_frame_rate(&fmt, const_cast<AVStream *>(&st), nullptr);
    info.fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : double(tuning::fallbackFps);
    info.codec = m_reader->codec()->codec->name;
    info.container = fmt.iformat->name;
    return info;
}

void Engine::Impl::noteTiming(const AVFrame &first, const AVFormatContext &fmt, const AVStream &st)
{
    const int64_t t0 = first.best_effort_timestamp;
    m_videoStart = t0 == AV_NOPTS_VALUE ? 0 : double(t0) * av_q2d(st.time_base);
    if (st.duration > 0 && st.duration != AV_NOPTS_VALUE)
        m_estDuration = double(st.duration) * av_q2d(st.time_base);
    else if (fmt.duration > 0)
        m_estDuration = double(fmt.duration) / AV_TIME_BASE;
    else
        m_estDuration = 0;
    m_estFps = m_info.fps;
}

void Engine::Impl::resetShared(const FramePtr &frame0, const CacheNeed &need)
{
    {
        MutexLock lock(m_budgetMutex);
        m_cacheNeed = need;
        m_indexBuilt = false;
    }
    m_indexSlot.open(m_estFps, m_estDuration);
    m_playQueue.open();
    m_box.open(frame0);
}

void Engine::Impl::close()
{
    m_box.close();
    m_indexSlot.close();
    m_playQueue.close();
    m_interrupter.abort = true;
    if (m_indexBuild)
        m_indexBuild->stop();
    if (m_indexThread.joinable())
        m_indexThread.join();
    if (m_videoThread.joinable())
        m_videoThread.join();
    if (m_deliveryThread.joinable())
        m_deliveryThread.join();
    if (m_presentThread.joinable())
        m_presentThread.join();
    m_sound.clear();
    m_box.clear();
    m_indexSlot.clear();
    {
        MutexLock lock(m_budgetMutex);
        m_cacheNeed = {};
        m_indexBuilt = false;
    }
    m_indexBuild.reset();
    m_reader.reset();
    m_cache.clear();
    m_path.clear();
    m_file.reset();
    m_info = {};
    m_plan = {};
}

uint64_t Engine::Impl::request(int64_t n)
{
    const RequestBox::Asked asked = m_box.ask(n, m_indexSlot, m_playQueue);
    m_cache.setFocus(asked.target, asked.direction);
    if (asked.endedPlaying)
        m_sound.stop(false);
    return asked.serial;
}

uint64_t Engine::Impl::play()
{
    const RequestBox::Started started = m_box.play(m_indexSlot, m_clock);
    if (started.from)
        m_sound.start(*started.from);
    return started.serial;
}

void Engine::Impl::pause(bool dropSound)
{
    if (m_box.pause(dropSound, m_playQueue))
        m_sound.stop(dropSound);
}

double Engine::Impl::clockNow() const
{
    return m_box.position(m_indexSlot, m_clock);
}

// ---- Impl: index thread ----------------------------------------------------

IndexPtr Engine::Impl::singleFrameIndex() const
{
    // Keeps the clip usable when the file cannot be indexed: the one frame
    // open() decoded, lasting one nominal frame.
    FrameIndexBuilder one(m_timeBase);
    one.addFrame(0, -1, false);
    one.setLastDuration(std::max<int64_t>(1, tsFloorTicks(1 / m_estFps, m_timeBase)));
    return one.build();
}

void Engine::Impl::indexMain()
{
    IndexPtr index;
    std::string failure;
    auto provisional = [this](IndexPtr near) { m_box.publish(m_indexSlot, std::move(near)); };
    try {
        index = m_indexBuild->take(provisional);
    } catch (const MediaError &e) {
        // The clip stays usable as its first frame; the reason is kept.
        failure = e.what();
        index = singleFrameIndex();
    }
    {
        // Before the index is published: a caller woken by it finds the budget set.
        MutexLock lock(m_budgetMutex);
        m_cacheNeed.longestGop = longestGop(*index);
        m_indexBuilt = true;
        m_cache.setBudget(budgetLocked());
        m_cache.setReserveFrames(m_plan.videoHeldFrames);
    }
    const std::optional<std::function<void()>> cb = m_box.publishExact(m_indexSlot, index, failure);
    if (cb && *cb)
        (*cb)();
}

void Engine::Impl::videoMain()
{
    const VideoWorker::Parts parts { m_box, m_indexSlot, m_cache, m_playQueue, m_clock };
    VideoWorker(parts, { *m_reader, *m_file, m_info, m_estFps }).run();
}

void Engine::Impl::deliveryMain()
{
    uint64_t seen = 0;
    while (const std::optional<RequestBox::Lookup> found
        = m_box.waitToLookUp(seen, m_indexSlot, m_cache)) {
        seen = found->serial;
        if (found->frame)
            m_box.deliver(
                found->frame, seen, RequestBox::Answer::Cached, found->generation, {}, m_indexSlot);
    }
}

// ---- Engine ----------------------------------------------------------------

// Decoded pictures, the decoders' tables of every picture (some MiB each
// at 4K, freed and allocated again at each seek) and the packets of big
// pictures come and go all the time. Served from the heap and kept there
// when freed, they reuse memory already faulted in instead of mapping fresh
// zero-filled pages each time; the trim threshold bounds what the heap keeps
// freed beyond what is alive.
static void keepFreedAllocations()
{
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, tuning::mappedAllocationBytes);
        mallopt(M_TRIM_THRESHOLD, tuning::heapTrimBytes);
    });
}

Engine::Engine()
    : m_impl(std::make_unique<Impl>())
{
    keepFreedAllocations();
}

Engine::~Engine() = default;

void Engine::setFrameCallback(std::function<void(const FramePtr &, uint64_t)> cb)
{
    m_impl->m_box.setFrameCallback(std::move(cb));
}

void Engine::setIndexCallback(std::function<void()> cb)
{
    m_impl->m_box.setIndexCallback(std::move(cb));
}

void Engine::setEndCallback(std::function<void()> cb)
{
    m_impl->m_box.setEndCallback(std::move(cb));
}

void Engine::setFileChangedCallback(std::function<void()> cb)
{
    MutexLock lock(m_impl->m_budgetMutex);
    m_impl->m_fileChangedCb = std::move(cb);
}

void Engine::setAudioOutput(AudioOutput *output)
{
    m_impl->m_sound.setOutput(output);
}

int64_t Engine::Impl::budgetLocked() const
{
    const int64_t held = m_plan.videoHeldFrames + (m_indexBuilt ? 0 : m_plan.indexHeldFrames);
    return budgetForNeed(m_cacheNeed, m_plan.pictureBytes, held,
        cacheBudgetFor(m_settings, m_info.width, m_info.height));
}

void Engine::setSettings(const EngineSettings &settings)
{
    // The caller's thread, like open(): m_info and m_plan stay as they are meanwhile.
    MutexLock lock(m_impl->m_budgetMutex);
    m_impl->m_settings = settings;
    m_impl->m_cache.setBudget(m_impl->budgetLocked());
}

EngineSettings Engine::settings() const
{
    MutexLock lock(m_impl->m_budgetMutex);
    return m_impl->m_settings;
}

void Engine::open(const std::string &path)
{
    m_impl->open(path);
}

void Engine::close()
{
    m_impl->close();
}

bool Engine::isOpen() const
{
    return m_impl->m_box.isOpen();
}

// The caller's thread alone opens and closes clips, so what open() set stays
// while it asks.

std::string Engine::path() const
{
    return isOpen() ? m_impl->m_path : std::string();
}

StreamInfo Engine::info() const
{
    if (!isOpen())
        return StreamInfo();
    StreamInfo info = m_impl->m_info;
    // The exact average once every frame is known (variable frame rates too).
    if (IndexPtr exact = m_impl->m_indexSlot.exact(); exact && exact->duration() > 0)
        info.fps = double(exact->count()) / exact->duration();
    return info;
}

int64_t Engine::frameCount() const
{
    return isOpen() ? m_impl->m_indexSlot.count() : 0;
}

std::string Engine::indexFailure() const
{
    return m_impl->m_indexSlot.failure();
}

std::string Engine::audioFailure() const
{
    return m_impl->m_sound.failure();
}

bool Engine::fileChanged() const
{
    // m_file is set by open() and reset by close(), on the caller's thread.
    return m_impl->m_file && m_impl->m_file->shrunk();
}

bool Engine::indexComplete() const
{
    return m_impl->m_indexSlot.isExact();
}

double Engine::duration() const
{
    return isOpen() ? m_impl->m_indexSlot.duration() : 0;
}

double Engine::frameTime(int64_t n) const
{
    return isOpen() ? m_impl->m_indexSlot.timeOf(n) : 0;
}

int64_t Engine::frameAtTime(double t) const
{
    return isOpen() ? m_impl->m_indexSlot.frameAt(t) : 0;
}

bool Engine::isStartPoint(int64_t n) const
{
    IndexPtr exact = m_impl->m_indexSlot.exact();
    if (!exact || n < 0 || n >= exact->count())
        return false;
    return exact->startFor(n).anchor == n;
}

uint64_t Engine::requestFrame(int64_t n)
{
    return m_impl->request(n);
}

uint64_t Engine::currentSerial() const
{
    return m_impl->m_box.serial();
}

bool Engine::stillWanted(uint64_t serial, int64_t frame) const
{
    return m_impl->m_box.stillWanted(serial, frame);
}

FramePtr Engine::currentFrame() const
{
    return m_impl->m_box.current();
}

uint64_t Engine::play()
{
    return m_impl->play();
}

void Engine::pause()
{
    m_impl->pause(false);
}

void Engine::stop()
{
    m_impl->pause(true);
}

Engine::PlayState Engine::playState() const
{
    return m_impl->m_box.state();
}

double Engine::position() const
{
    const double t = m_impl->clockNow();
    return std::clamp(t, 0.0, std::max(0.0, m_impl->m_indexSlot.duration()));
}

int64_t Engine::positionFrame() const
{
    return m_impl->m_box.positionFrame(m_impl->clockNow(), m_impl->m_indexSlot);
}

bool Engine::waitIndexComplete(int timeoutMs)
{
    return m_impl->m_indexSlot.waitExact(SteadyClock::now() + std::chrono::milliseconds(timeoutMs));
}

FramePtr Engine::waitFrame(int64_t n, int timeoutMs)
{
    const uint64_t serial = requestFrame(n);
    return m_impl->m_box.waitAnswer(
        serial, SteadyClock::now() + std::chrono::milliseconds(timeoutMs));
}

bool Engine::waitIdle(int timeoutMs)
{
    return m_impl->m_box.waitIdle(
        SteadyClock::now() + std::chrono::milliseconds(timeoutMs), m_impl->m_indexSlot);
}

int64_t Engine::cacheBytesUsed() const
{
    return m_impl->m_cache.bytesUsed();
}

EngineStats Engine::stats() const
{
    // The caller's thread, like open() and close(), which alone replace the reader.
    EngineStats stats = m_impl->m_box.stats();
    stats.picturesDecoded = m_impl->m_reader ? m_impl->m_reader->picturesDecoded() : 0;
    if (m_impl->m_reader && m_impl->m_indexBuild) {
        using Ms = std::chrono::duration<double, std::milli>;
        stats.openMs = Ms(m_impl->m_openReturned - m_impl->m_openStarted).count();
        if (const auto built = m_impl->m_indexBuild->finishedAt())
            stats.indexBuiltMs = Ms(*built - m_impl->m_openStarted).count();
    }
    return stats;
}

int64_t Engine::cacheBudget() const
{
    return m_impl->m_cache.budget();
}

} // namespace media
