/*
 * Gives the playing sounds a limited pool of OpenAL sources, once a frame. Each audio slot first
 * moves the clocks of the sounds in the playing list, dropping those that ended, and only then
 * hands the list to the device, which ranks the sounds, takes voices from those that lost their
 * place, lends them to the newcomers and sends each voice its settings. A sound and its voice
 * point at each other, through the sound's voice index and the voice's owner, and both ends have
 * to change together. With no device the clocks run just the same.
 */
#include "engine/audio/Audio.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <unordered_map>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/services/Log.h"
#include "engine/visual/Camera.h"

namespace Engine {

namespace {
constexpr float kPi = 3.14159265358979f;
}

// ---- The OpenAL device ---------------------------------------------------------------------------

struct Audio::Device {
    // One OpenAL source and the sound it is lent to. An empty owner means the voice is free;
    // `playCount` is the play it last started, so a difference from the owner's own count asks for
    // a restart.
    struct Voice {
        ALuint source = 0;
        Ref<AudioSource> owner;
        std::uint32_t playCount = 0;
        bool paused = false;
    };
    // A sound competing for a voice: the smaller key wins, and `order`, its place in the playing
    // list, settles equal keys the same way each time.
    struct Candidate {
        float key;
        std::uint32_t order;
        AudioSource* source;
    };

    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    LPALDEFERUPDATESSOFT defer = nullptr;
    LPALPROCESSUPDATESSOFT process = nullptr;
    std::vector<Voice> voices;
    std::vector<Candidate> candidates;
    std::vector<AudioSource*> chosen;
    std::unordered_map<const AudioClip*, ALuint> buffers;

    // Also cleans up after an Open that failed half way, hence the null checks. OpenAL refuses to
    // delete a buffer still attached to a source, so the sources go first; the context must stop
    // being current before it is destroyed, and the device closes last.
    ~Device() {
        if (context) {
            for (Voice& v : voices) {
                alSourceStop(v.source);
                alSourcei(v.source, AL_BUFFER, 0);
                alDeleteSources(1, &v.source);
            }
            for (auto& [clip, buffer] : buffers) alDeleteBuffers(1, &buffer);
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
        }
        if (device) alcCloseDevice(device);
    }

    /// An empty text when the device is ready, else why not.
    std::string Open() {
        device = alcOpenDevice(nullptr);
        if (!device) return "the default device cannot be opened";
        context = alcCreateContext(device, nullptr);
        if (!context || !alcMakeContextCurrent(context)) return "no context on the device";
        // Extensions are asked of the current context, so this has to follow
        // alcMakeContextCurrent.
        for (const char* ext : {"AL_EXT_source_distance_model", "AL_SOFT_source_spatialize", "AL_SOFT_deferred_updates",
                                "AL_EXT_SOURCE_RADIUS"})
            if (!alIsExtensionPresent(ext)) return std::string("no ") + ext;
        defer = reinterpret_cast<LPALDEFERUPDATESSOFT>(alGetProcAddress("alDeferUpdatesSOFT"));
        process = reinterpret_cast<LPALPROCESSUPDATESSOFT>(alGetProcAddress("alProcessUpdatesSOFT"));
        if (!defer || !process) return "no alDeferUpdatesSOFT";
        // Without this OpenAL ignores the distance model set on each source and uses the context's
        // single one.
        alEnable(AL_SOURCE_DISTANCE_MODEL);
        voices.resize(kVoices);
        for (Voice& v : voices) {
            alGenSources(1, &v.source);
            // All the voices or none: a device with too few sources counts as one that cannot
            // open.
            if (alGetError() != AL_NO_ERROR) return "fewer than " + std::to_string(kVoices) + " sources";
        }
        candidates.reserve(256);
        chosen.reserve(kVoices);
        return {};
    }

    // Uploads a clip's samples the first time it is voiced; sounds sharing the clip then share the
    // buffer.
    ALuint BufferOf(const AudioClip& clip) {
        const auto it = buffers.find(&clip);
        if (it != buffers.end()) return it->second;
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        alBufferData(buffer, clip.Channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, clip.Samples().data(),
                     static_cast<ALsizei>(clip.Samples().size() * sizeof(std::int16_t)), clip.Frequency());
        buffers.emplace(&clip, buffer);
        return buffer;
    }

    static void Free(Voice& v) {
        alSourceStop(v.source);
        alSourcei(v.source, AL_BUFFER, 0);
        // The owner may have been destroyed while it held the voice; then there is no index to
        // clear, but the reference still has to be reset for the voice to count as free.
        if (AudioSource* owner = v.owner.Get()) owner->m_voice = -1;
        v.owner.Reset();
        v.paused = false;
    }

    void Update(World& world, const std::vector<AudioSource*>& playing, float listenerGain, const float* groupVolume) {
        const Camera* camera = Camera::Main(world);
        Vector3 listener(0.0f), forward(0.0f, 0.0f, 1.0f), up(0.0f, 1.0f, 0.0f);
        if (camera) {
            const Transform& t = camera->GetTransform();
            listener = t.Position();
            forward = t.Forward();
            up = t.Up();
        }
        const float timeScale = world.GetTime().TimeScale();
        // Holds back the changes below until `process`, so that the mixer takes the frame's
        // listener and sources together.
        defer();
        alListener3f(AL_POSITION, listener.x, listener.y, -listener.z);
        const ALfloat orientation[6] = {forward.x, forward.y, -forward.z, up.x, up.y, -up.z};
        alListenerfv(AL_ORIENTATION, orientation);
        alListenerf(AL_GAIN, listenerGain);

        // The sounds that get a voice: flat ones first, then by distance over their reach.
        candidates.clear();
        std::uint32_t order = 0;
        for (AudioSource* s : playing) {
            if (!s) continue;
            const float d = glm::length(s->GetTransform().Position() - listener);
            // Flat sounds get -1, below any distance ratio. Otherwise reach counts, not distance
            // alone: 30 m away with a reach of 100 m (0.3) beats 10 m away with a reach of 20 m
            // (0.5).
            const float key = s->SpatialBlend() <= 0.0f ? -1.0f : d / s->MaxDistance();
            candidates.push_back({key, order++, s});
        }
        auto before = [](const Candidate& a, const Candidate& b) { return a.key < b.key || (a.key == b.key && a.order < b.order); };
        // Only membership matters, so this partitions rather than sorts: the winners end up in
        // front, in no particular order. When the sounds fit, all of them are taken.
        if (candidates.size() > voices.size())
            std::nth_element(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(voices.size()),
                             candidates.end(), before);
        const std::size_t count = std::min(candidates.size(), voices.size());
        chosen.clear();
        for (std::size_t i = 0; i < count; ++i) {
            // Marks the winners with the value `m_stamp` takes just after the loop, so the pass
            // over the voices can tell them from the rest without a search.
            candidates[i].source->m_voiceStamp = m_stamp + 1;
            chosen.push_back(candidates[i].source);
        }
        ++m_stamp;
        for (Voice& v : voices) {
            AudioSource* owner = v.owner.Get();
            if (v.owner.IsEmpty()) continue;
            // Voices are taken back before any is handed out, so that the search below has enough
            // free ones.
            if (!owner || owner->m_voiceStamp != m_stamp || !owner->IsPlaying()) Free(v);
        }
        std::size_t nextFree = 0;
        for (AudioSource* s : chosen) {
            // The winners never outnumber the voices, and the voices still held belong to winners,
            // so a free one is found. `nextFree` need not go back, as the voices behind it are
            // taken.
            if (s->m_voice < 0) {
                while (nextFree < voices.size() && !voices[nextFree].owner.IsEmpty()) ++nextFree;
                Voice& v = voices[nextFree];
                v.owner = s;
                s->m_voice = static_cast<int>(nextFree);
                // One less than the current count differs from it even when the unsigned value
                // wraps.
                v.playCount = s->PlayCount() - 1;  // start it below
            }
            Voice& v = voices[static_cast<std::size_t>(s->m_voice)];
            const ALuint src = v.source;
            if (v.playCount != s->PlayCount()) {  // newly voiced, or played again
                v.playCount = s->PlayCount();
                // A source must be stopped before its buffer can change.
                alSourceStop(src);
                alSourcei(src, AL_BUFFER, static_cast<ALint>(BufferOf(*s->Clip.Get())));
                // Starts where the clock stands, so a sound that has run silently for 3.2 s is
                // heard from 3.2 s in.
                alSourcef(src, AL_SEC_OFFSET, static_cast<ALfloat>(s->Time()));
                alSourcePlay(src);
                v.paused = false;
            }
            const Vector3 p = s->GetTransform().Position();
            const float blend = s->SpatialBlend();
            alSourcef(src, AL_GAIN, s->Volume() * groupVolume[static_cast<int>(s->Group)]);
            alSourcei(src, AL_LOOPING, s->Loop ? AL_TRUE : AL_FALSE);
            alSource3f(src, AL_POSITION, p.x, p.y, -p.z);
            alSourcei(src, AL_DISTANCE_MODEL,
                      s->RolloffMode == AudioRolloffMode::Linear ? AL_LINEAR_DISTANCE_CLAMPED : AL_INVERSE_DISTANCE_CLAMPED);
            alSourcef(src, AL_REFERENCE_DISTANCE, s->MinDistance());
            alSourcef(src, AL_MAX_DISTANCE, s->MaxDistance());
            // Scales the fall-off with the blend: at 0 distance does not lower the gain.
            alSourcef(src, AL_ROLLOFF_FACTOR, blend);
            // Set explicitly both ways, because OpenAL Soft by default places mono sounds only: a
            // flat mono sound would be panned and a positional stereo one would not.
            alSourcei(src, AL_SOURCE_SPATIALIZE_SOFT, blend > 0.0f ? AL_TRUE : AL_FALSE);
            alSourcef(src, AL_SOURCE_RADIUS, Radius(s->Spread(), glm::length(p - listener)));
            // At time scale 0 the voice is paused instead of being given a pitch of 0. `paused`
            // keeps alSourcePlay to real resumes, since calling it on a playing source starts the
            // sound over.
            if (timeScale > 0.0f) {
                alSourcef(src, AL_PITCH, s->Pitch() * timeScale);
                if (v.paused) alSourcePlay(src);
                v.paused = false;
            } else if (!v.paused) {
                alSourcePause(src);
                v.paused = true;
            }
        }
        process();
    }

    /// The radius of a sphere at `distance` that subtends `spread` degrees at the listener, by
    /// OpenAL Soft's rule (asin(r / d) × 2 up to half a turn, then 2π − d / r × π).
    static float Radius(float spread, float distance) {
        // A full turn would make the last formula divide by zero.
        if (spread >= 360.0f) return FLT_MAX;
        if (spread <= 0.0f) return 0.0f;
        const float angle = spread * kPi / 180.0f;
        // At 10 m, 90 degrees gives 10 × sin(45°) = 7.07 m and 270 degrees gives 10π / (π / 2) =
        // 20 m. Both formulas give 10 m at 180 degrees, so the radius does not jump there.
        if (angle <= kPi) return distance * std::sin(angle * 0.5f);
        return distance * kPi / (2.0f * kPi - angle);
    }

    std::uint32_t m_stamp = 0;
};

// ---- Audio ----------------------------------------------------------------------------------------

Audio::Audio(World& world) : m_world(world) {
    m_playing.Reserve(256);
    world.AddFrameHook(FrameSlot::Audio, *this);
}

Audio::~Audio() {
    // The world must drop its hook to this module before the module goes.
    m_world.RemoveFrameHook(FrameSlot::Audio, *this);
    Close();
}

// The device is kept only once it has opened fully, so a non-null `m_device` is ready to use.
// After a failure a later call tries again, but without a second warning.
bool Audio::Open() {
    if (m_device) return true;
    auto device = std::make_unique<Device>();
    const std::string why = device->Open();
    if (!why.empty()) {
        if (!m_warned) Log::Warning("audio: no device (" + why + "); sounds keep their timing silently");
        m_warned = true;
        return false;
    }
    m_device = std::move(device);
    return true;
}

void Audio::Close() {
    // The sounds stay in the list and their clocks go on; without an index they can be voiced
    // afresh by a device opened later.
    for (AudioSource* s : m_playing.Items())
        if (s) s->m_voice = -1;
    m_device.reset();
}

bool Audio::HasDevice() const { return m_device != nullptr; }

int Audio::VoicedCount() const {
    int n = 0;
    for (const AudioSource* s : m_playing.Items()) n += s && s->m_voice >= 0;
    return n;
}

void Audio::Started(AudioSource& source) { m_playing.Add(source); }

void Audio::Stopped(AudioSource& source) { m_playing.Remove(source); }

void Audio::RunFrameSlot(FrameSlot) {
    const double dt = m_world.GetTime().DeltaTime();
    const std::int64_t frame = m_world.GetTime().FrameCount();
    m_playing.ForEach([this, dt, frame](AudioSource& s) {
        // Ended sounds leave the list before the device ranks it, so they do not compete for a
        // voice.
        if (!s.Advance(dt, frame)) m_playing.Remove(s);
    });
    if (m_device) m_device->Update(m_world, m_playing.Items(), m_listenerGain, m_groupVolume);
}

}  // namespace Engine

namespace Engine {

void Audio::SetListenerGain(float gain) { m_listenerGain = gain < 0.0f ? 0.0f : (gain > 1.0f ? 1.0f : gain); }

void Audio::SetGroupVolume(AudioGroup group, float volume) {
    m_groupVolume[static_cast<int>(group)] = volume < 0.0f ? 0.0f : (volume > 1.0f ? 1.0f : volume);
}

}  // namespace Engine
