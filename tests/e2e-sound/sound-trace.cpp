// sound-trace: finds the sounds in a recording of the sink's monitor.
//
//   sound-trace RECORDING RATE [FIXTURE]
//
// RECORDING is raw signed 16-bit little-endian stereo at RATE; FIXTURE, when
// given, raw signed 16-bit mono at the same rate. Prints one line per sound
// heard ("sound <first sample> <samples> <peak>"), and with a fixture the match of
// the first sound against it ("match <correlation> <fixture samples>").
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

std::vector<int16_t> readSamples(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(uint8_t(bytes[2 * i]) | (uint8_t(bytes[2 * i + 1]) << 8));
    return samples;
}

// Anything louder than this counts as sound; the recording is otherwise
// digital silence.
constexpr int Threshold = 64;

size_t firstLoud(const std::vector<int16_t> &s, size_t from = 0)
{
    for (size_t i = from; i < s.size(); ++i) {
        if (std::abs(s[i]) > Threshold)
            return i;
    }
    return s.size();
}

size_t lastLoud(const std::vector<int16_t> &s)
{
    for (size_t i = s.size(); i-- > 0;) {
        if (std::abs(s[i]) > Threshold)
            return i;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: sound-trace RECORDING RATE [FIXTURE]\n");
        return 2;
    }
    const std::vector<int16_t> stereo = readSamples(argv[1]);
    const long rate = std::atol(argv[2]);
    std::vector<int16_t> left(stereo.size() / 2);
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = stereo[2 * i];
    std::printf("recorded %zu\n", left.size());

    // Sounds are runs of loud samples; a quiet stretch shorter than 50 ms
    // (a zero crossing, a soft passage) stays inside one sound.
    const size_t gap = size_t(rate / 20);
    struct Sound {
        size_t first, last;
        int peak;
    };
    std::vector<Sound> sounds;
    for (size_t i = 0; i < left.size(); ++i) {
        if (std::abs(left[i]) <= Threshold)
            continue;
        const int level = std::abs(int(left[i]));
        if (!sounds.empty() && i - sounds.back().last <= gap) {
            sounds.back().last = i;
            sounds.back().peak = std::max(sounds.back().peak, level);
        } else {
            sounds.push_back({i, i, level});
        }
    }
    for (const Sound &s : sounds)
        std::printf("sound %zu %zu %d\n", s.first, s.last - s.first + 1, s.peak);

    if (argc > 3 && !sounds.empty()) {
        const std::vector<int16_t> fixture = readSamples(argv[3]);
        const size_t start = firstLoud(fixture);
        const size_t end = lastLoud(fixture) + 1;
        double dot = 0, a2 = 0, b2 = 0;
        for (size_t i = start; i < end; ++i) {
            const size_t j = sounds.front().first + (i - start);
            const double a = fixture[i];
            const double b = j < left.size() ? left[j] : 0;
            dot += a * b;
            a2 += a * a;
            b2 += b * b;
        }
        const double correlation = (a2 > 0 && b2 > 0) ? dot / std::sqrt(a2 * b2) : 0;
        std::printf("match %.4f %zu\n", correlation, end - start);
    }
    return 0;
}
