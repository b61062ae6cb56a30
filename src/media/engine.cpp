#include "engine.h"

#include <mutex>

namespace media {

// First cut: the API and its bookkeeping; decoding comes in the next steps.
class Engine::Impl
{
public:
    mutable std::mutex m_mutex; // guards every field below
    EngineSettings m_settings;
    std::function<void(const FramePtr &, uint64_t)> m_frameCb;
    std::function<void()> m_indexCb;
    std::function<void()> m_endCb;
    AudioOutput *m_audio = nullptr;
};

Engine::Engine()
    : m_impl(std::make_unique<Impl>())
{
}

Engine::~Engine() = default;

void Engine::setFrameCallback(std::function<void(const FramePtr &, uint64_t)> cb)
{
    std::lock_guard lock(m_impl->m_mutex);
    m_impl->m_frameCb = std::move(cb);
}
void Engine::setIndexCallback(std::function<void()> cb)
{
    std::lock_guard lock(m_impl->m_mutex);
    m_impl->m_indexCb = std::move(cb);
}
void Engine::setEndCallback(std::function<void()> cb)
{
    std::lock_guard lock(m_impl->m_mutex);
    m_impl->m_endCb = std::move(cb);
}
void Engine::setAudioOutput(AudioOutput *output)
{
    std::lock_guard lock(m_impl->m_mutex);
    m_impl->m_audio = output;
}
void Engine::setSettings(const EngineSettings &settings)
{
    std::lock_guard lock(m_impl->m_mutex);
    m_impl->m_settings = settings;
}
EngineSettings Engine::settings() const
{
    std::lock_guard lock(m_impl->m_mutex);
    return m_impl->m_settings;
}
void Engine::open(const std::string &path)
{
    throw MediaError("cannot open " + path + ": not implemented yet");
}
void Engine::close() {}
bool Engine::isOpen() const { return false; }
std::string Engine::path() const { return {}; }
StreamInfo Engine::info() const { return {}; }
int64_t Engine::frameCount() const { return 0; }
bool Engine::indexComplete() const { return false; }
double Engine::duration() const { return 0; }
double Engine::frameTime(int64_t) const { return 0; }
int64_t Engine::frameAtTime(double) const { return 0; }
uint64_t Engine::requestFrame(int64_t) { return 0; }
uint64_t Engine::currentSerial() const { return 0; }
FramePtr Engine::currentFrame() const { return nullptr; }
uint64_t Engine::play() { return 0; }
void Engine::pause() {}
void Engine::stop() {}
Engine::PlayState Engine::playState() const { return PlayState::Stopped; }
double Engine::position() const { return 0; }
int64_t Engine::positionFrame() const { return 0; }
bool Engine::waitIndexComplete(int) { return false; }
FramePtr Engine::waitFrame(int64_t, int) { return nullptr; }
int64_t Engine::cacheBytesUsed() const { return 0; }

} // namespace media
