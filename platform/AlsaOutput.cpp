#include "platform/AlsaOutput.h"

#include "platform/LoadedLibrary.h"
#include "platform/Playback.h"

#include <alsa/asoundlib.h>
#include <thread>
#include <vector>

namespace {

// clang-format off
#define ALSA_FUNCTIONS(F) \
    F(snd_pcm_close) \
    F(snd_pcm_drain) \
    F(snd_pcm_drop) \
    F(snd_pcm_nonblock) \
    F(snd_pcm_open) \
    F(snd_pcm_recover) \
    F(snd_pcm_set_params) \
    F(snd_pcm_writei)
// clang-format on
VELMORA_LOADED_LIBRARY(Alsa, "libasound.so.2", ALSA_FUNCTIONS)
#undef ALSA_FUNCTIONS

} // namespace

namespace {

// What the device keeps buffered, in microseconds.
constexpr unsigned DeviceBufferUs = 100000;

void play(const std::shared_ptr<Playback> &playback)
{
    if (!Alsa::load())
        return;
    snd_pcm_t *pcm = nullptr;
    // A busy device fails the open instead of holding it.
    if (Alsa::snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
        return;
    const int channels = playback->channels();
    const int rate = playback->sampleRate();
    if (Alsa::snd_pcm_nonblock(pcm, 0) < 0
        || Alsa::snd_pcm_set_params(pcm, SND_PCM_FORMAT_FLOAT, SND_PCM_ACCESS_RW_INTERLEAVED,
                                    unsigned(channels), unsigned(rate), 1, DeviceBufferUs)
               < 0) {
        Alsa::snd_pcm_close(pcm);
        return;
    }
    const std::size_t blockFrames = std::size_t(rate / 50 + 1);
    std::vector<float> block(blockFrames * std::size_t(channels));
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
        if (left > 0)
            break;
    }
    if (playback->isCancelled())
        Alsa::snd_pcm_drop(pcm);
    else
        Alsa::snd_pcm_drain(pcm);
    Alsa::snd_pcm_close(pcm);
}

} // namespace

void AlsaOutput::start(const std::shared_ptr<Playback> &playback)
{
    std::thread([playback] { play(playback); }).detach();
}
