// qlsim-serial-device: plays the FPGA configuration loader on a pseudo-terminal, so that the
// serial downloader talks to it through a real serial port. Prints the terminal's path on
// the first line of its output, then a line for each image it stores ("stored <n> bytes")
// and each return to idle ("idle"), and runs until it is terminated.

#include "simulator/core/SimSerial.h"
#include "simulator/core/SimState.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Written by the signal handler and read by the main loop and by writeAll, so a SIGTERM or SIGINT
// ends the loop and also any write that is waiting for the far end.
std::atomic<bool> gStop{false};

void onSignal(int) {
    gStop = true;
}

void usage() {
    std::fprintf(stderr,
                 "usage: qlsim-serial-device [--silent] [--split-acks] [--buffer-full BLOCK]\n"
                 "                           [--silence-ms MS] [--idle-ms MS] [--image FILE]\n"
                 "       qlsim-serial-device --version\n");
    // A bad or incomplete argument exits with status 2, which keeps it apart from status 1, used
    // when no pseudo-terminal can be opened.
    std::exit(2);
}

sim::Micros now() {
    // The first call fixes the origin, so every time is in microseconds since the first call. The
    // steady clock never goes backwards, so the notBefore and due() comparisons stay ordered.
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

// Writes all of a chunk unless the far end stops reading for a second.
void writeAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size() && !gStop) {
        // A partial write advances done, and the loop writes the rest from there.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        pollfd p{fd, POLLOUT, 0};
        // If the terminal does not become writable within 1000 ms, or poll fails, the rest of the
        // chunk is dropped so the loop is not held up.
        if (::poll(&p, 1, 1000) <= 0) return;
    }
}

} // namespace

int main(int argc, char** argv) {
    sim::FpgaLoader::Options options;
    std::filesystem::path imageFile = sim::stateFolder() / "fpga-device.state";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value but comes last fails this test and falls through to
        // usage().
        const bool hasValue = i + 1 < argc;
        if (arg == "--version") {
            std::printf("qlsim-serial-device " QL_VERSION "\n");
            return 0;
        }
        if (arg == "--silent")
            options.silent = true;
        else if (arg == "--split-acks")
            options.splitAcks = true;
        else if (arg == "--buffer-full" && hasValue)
            options.bufferFullAt = uint32_t(std::strtoul(argv[++i], nullptr, 10));
        else if (arg == "--silence-ms" && hasValue)
            options.silence = sim::Micros(std::strtoul(argv[++i], nullptr, 10)) * 1000;
        else if (arg == "--idle-ms" && hasValue)
            options.idleAfter = sim::Micros(std::strtoul(argv[++i], nullptr, 10)) * 1000;
        else if (arg == "--image" && hasValue)
            imageFile = argv[++i];
        else
            usage();
    }

    const std::optional<sim::Pty> pty = sim::openPty();
    if (!pty) {
        std::fprintf(stderr, "qlsim-serial-device: cannot open a pseudo-terminal\n");
        return 1;
    }
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);

    // The image file's folder is created before the load, so the first save has a place to write
    // to.
    std::filesystem::create_directories(imageFile.parent_path());
    sim::Blobs stored = sim::loadBlobs(imageFile);
    // The callback runs whenever the device keeps an image. It rewrites the file with only that
    // image and reports the size on stdout.
    sim::FpgaLoader device(options, std::move(stored["image"]),
                           [&imageFile](const std::vector<uint8_t>& image) {
                               sim::saveBlobs(imageFile, {{"image", image}});
                               std::printf("stored %zu bytes\n", image.size());
                               std::fflush(stdout);
                           });
    // The path is printed only after the device exists, and it is flushed so that a parent reading
    // through a pipe sees it at once.
    std::printf("%s\n", pty->path.c_str());
    std::fflush(stdout);

    std::deque<sim::Outgoing> pending;
    std::vector<uint8_t> buffer(4096);
    // Starts true, so nothing is printed until the device has first left idle; "idle" is printed
    // only on a change back to idle.
    bool wasIdle = true;
    while (!gStop) {
        if (device.idle() != wasIdle) {
            wasIdle = device.idle();
            if (wasIdle) std::printf("idle\n");
            std::fflush(stdout);
        }
        const sim::Micros t = now();
        // The device's queued output moves to the end of pending in order. Clearing device.output
        // afterwards means each chunk is queued only once.
        std::move(device.output.begin(), device.output.end(), std::back_inserter(pending));
        device.output.clear();
        // The device talks at its rate; the far end hears it at the rate it set on the line.
        if (!pending.empty() && pending.front().notBefore <= t) {
            sim::Outgoing chunk = std::move(pending.front());
            pending.pop_front();
            // The rate is read for each chunk, because the far end can change its line settings at
            // any time.
            const int line = sim::ptyRate(pty->master);
            // A chunk without a rate of its own goes at the line rate and is sent unchanged.
            const int at = chunk.rate.value_or(line);
            if (at != line)
                for (uint8_t& b : chunk.bytes)
                    b = sim::garble(b, at, line);
            writeAll(pty->master, chunk.bytes);
            continue;
        }
        // The continue above and the one below make the loop send all due output and run all due
        // ticks before it sleeps in poll.
        if (device.due() <= t) {
            device.tick(t);
            continue;
        }
        sim::Micros wake = device.due();
        if (!pending.empty()) wake = std::min(wake, pending.front().notBefore);
        // The timeout rounds up to whole milliseconds and is capped at 200 ms, so gStop is checked
        // at least five times a second. For example, a wake 1500 µs after t gives (1500 + 999) /
        // 1000 = 2 ms, and kNever gives 200.
        const int timeout =
            wake == sim::kNever ? 200 : int(std::min<sim::Micros>(200, (wake - t + 999) / 1000));
        pollfd p{pty->master, POLLIN, 0};
        if (::poll(&p, 1, timeout) <= 0 || !(p.revents & POLLIN)) continue;
        const ssize_t n = ::read(pty->master, buffer.data(), buffer.size());
        if (n <= 0) continue;
        // Every byte of one read shares this timestamp.
        const sim::Micros at = now();
        const int line = sim::ptyRate(pty->master);
        for (ssize_t k = 0; k < n; ++k) {
            const uint8_t b = buffer[size_t(k)];
            // The device's rate is asked again for each byte, so a rate change that one byte
            // causes applies to the next byte. If the device has no rate, or its rate equals the
            // line rate, the byte passes unchanged.
            const std::optional<int> heard = device.rate();
            if (heard && *heard != line)
                device.receiveGarbled(sim::garble(b, line, *heard), at);
            else
                device.receive(b, at);
        }
    }
    ::close(pty->master);
    ::close(pty->slave);
    return 0;
}
