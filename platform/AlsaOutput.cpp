#include "platform/AlsaOutput.h"

#include "platform/LoadedLibrary.h"
#include "platform/Playback.h"

#include <alsa/asoundlib.h>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// clang-format off
#define ALSA_FUNCTIONS(F) \
    F(snd_lib_error_set_handler) \
    F(snd_pcm_close) \
    F(snd_pcm_drain) \
    F(snd_pcm_drop) \
    F(snd_pcm_nonblock) \
    F(snd_pcm_open) \
    F(snd_pcm_recover) \
    F(snd_pcm_set_params) \
    F(snd_pcm_writei) \
    F(snd_strerror)
// clang-format on
VELMORA_LOADED_LIBRARY(Alsa, "libasound.so.2", ALSA_FUNCTIONS)
#undef ALSA_FUNCTIONS

} // namespace

namespace {

// What the device keeps buffered, in microseconds.
constexpr unsigned DeviceBufferUs = 100000;

// ALSA's own report of each step that failed, several lines for one open
// of a missing device, is not for the user: the one line below says it.
void quiet(const char *, int, const char *, int, const char *, ...) {}

// Where no sound can be played at all, the user hears nothing and reads
// why, once in the run however many sounds follow.
void reportSilence(const char *reason)
{
    static std::once_flag reported;
    std::call_once(reported, [reason] {
        std::fprintf(stderr,
                     "%s: no sound output could be opened: no sound server answers, and "
                     "ALSA's default device fails (%s). Sounds stay silent.\n",
                     program_invocation_short_name, reason);
    });
}

bool load()
{
    static const bool loaded = [] {
        if (!Alsa::load())
            return false;
        Alsa::snd_lib_error_set_handler(quiet);
        return true;
    }();
    return loaded;
}

void play(const std::shared_ptr<Playback> &playback)
{
    if (!load()) {
        reportSilence("libasound.so.2 is not installed");
        playback->end(true);
        return;
    }
    snd_pcm_t *pcm = nullptr;
    // A busy device fails the open instead of holding it.
    if (const int error =
            Alsa::snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
        error < 0) {
        reportSilence(Alsa::snd_strerror(error));
        playback->end(true);
        return;
    }
    const int channels = playback->channels();
    const int rate = playback->sampleRate();
    int error = Alsa::snd_pcm_nonblock(pcm, 0);
    if (error >= 0)
        error = Alsa::snd_pcm_set_params(pcm, SND_PCM_FORMAT_FLOAT, SND_PCM_ACCESS_RW_INTERLEAVED,
                                         unsigned(channels), unsigned(rate), 1, DeviceBufferUs);
    if (error < 0) {
        reportSilence(Alsa::snd_strerror(error));
        Alsa::snd_pcm_close(pcm);
        playback->end(true);
        return;
    }
    const std::size_t blockFrames = std::size_t(rate / 50 + 1);
    std::vector<float> block(blockFrames * std::size_t(channels));
    bool broken = false;
    while (const std::size_t frames = playback->takeWaiting(block.data(), blockFrames)) {
        const float *from = block.data();
        snd_pcm_uframes_t left = frames;
        while (left > 0 && !playback->isCancelled()) {
            const snd_pcm_sframes_t written = Alsa::snd_pcm_writei(pcm, from, left);
            if (written < 0) {
                if (Alsa::snd_pcm_recover(pcm, int(written), 1) < 0)
                    break;
                continue;
            }
            left -= snd_pcm_uframes_t(written);
            from += written * channels;
        }
        if (left > 0) {
            broken = !playback->isCancelled();
            break;
        }
    }
    if (playback->isCancelled())
        Alsa::snd_pcm_drop(pcm);
    else
        Alsa::snd_pcm_drain(pcm);
    Alsa::snd_pcm_close(pcm);
    playback->end(broken);
}

} // namespace

void AlsaOutput::start(const std::shared_ptr<Playback> &playback)
{
    std::thread([playback] { play(playback); }).detach();
}
