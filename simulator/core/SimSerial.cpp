/*
 * Simulates serial lines and the devices at their far ends, in microseconds the caller supplies. A
 * device gets bytes through receive or receiveGarbled and queues replies in output through send.
 * SerialPort::advanceTo moves those chunks into its own queue and paces both directions at
 * byteTime per byte. It garbles a byte whose sender and receiver rates differ. Responder answers
 * text commands and keeps a running byte count and sum. FpgaLoader takes and returns configuration
 * images in blocks, and PtyForward relays bytes to a pseudo-terminal.
 */
#include "simulator/core/SimSerial.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace sim {
namespace {

bool isLineEnd(uint8_t b) {
    return b == '\r' || b == '\n';
}

bool endsWith(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Indexed like kBaudRates, so ptyRate can map a terminal speed back to a rate index.
constexpr speed_t kPtySpeeds[kRateCount] = {B9600, B19200, B38400, B57600, B115200};

} // namespace

Micros byteTime(int rate) {
    const uint32_t baud = kBaudRates[std::clamp(rate, 0, kRateCount - 1)];
    // Ten bits per byte, rounded to the nearest microsecond: 9600 gives 10004800 / 9600 = 1042,
    // 115200 gives 87; an index outside the table is clamped.
    return Micros((10'000'000u + baud / 2) / baud);
}

uint8_t garble(uint8_t byte, int sentAt, int heardAt) {
    // Bit 7 is always set, so the result can never be CR, LF or a dot.
    return uint8_t(0x80 | ((byte * 37 + sentAt * 11 + heardAt * 5 + 0x2B) & 0x7F));
}

void SerialDevice::send(std::string_view text, std::optional<int> rate, Micros notBefore) {
    send(std::vector<uint8_t>(text.begin(), text.end()), rate, notBefore);
}

void SerialDevice::send(std::vector<uint8_t> bytes, std::optional<int> rate, Micros notBefore) {
    output.push_back(Outgoing{std::move(bytes), rate, notBefore});
}

// ---- Responder ----

void Responder::receive(uint8_t byte, Micros now) {
    // After SUM? or CLR the following bare terminator is left out as well; the reset means a
    // further one is counted.
    if (isLineEnd(byte) && lineBytes_ == 0) {
        // The LF of a CR LF pair belongs to the line it ends; other empty lines are data.
        if (!lastCounted_ || *lastCounted_) {
            ++bytes_;
            sum_ += byte;
        }
        lastCounted_.reset();
        return;
    }
    ++lineBytes_;
    lineSum_ += byte;
    if (!isLineEnd(byte)) {
        // A line longer than kMaxLine is cut off here but still counted in full; the cut text then
        // matches no command.
        if (line_.size() < kMaxLine) line_ += char(byte);
        return;
    }
    // Answering first lets CLR zero the totals and SUM? report them before their own bytes would
    // be added.
    answer(line_, now);
    count(line_ != "SUM?" && line_ != "CLR");
    line_.clear();
}

void Responder::receiveGarbled(uint8_t byte, Micros) {
    // The garbled byte and every pending byte of the interrupted line go into the totals, and the
    // line is dropped without an answer.
    ++bytes_;
    sum_ += byte;
    bytes_ += lineBytes_;
    sum_ += lineSum_;
    lineBytes_ = lineSum_ = 0;
    line_.clear();
    lastCounted_.reset();
}

void Responder::count(bool counted) {
    if (counted) {
        bytes_ += lineBytes_;
        sum_ += lineSum_;
    }
    lineBytes_ = lineSum_ = 0;
    lastCounted_ = counted;
}

void Responder::answer(const std::string& line, Micros now) {
    const Micros at = now + kAnswerDelay;
    std::string reply;
    if (line == "*IDN?") {
        reply = identity_ + "\r\n";
    } else if (line == "ECHO" || line.rfind("ECHO ", 0) == 0) {
        // The min keeps substr within bounds for a bare "ECHO", which answers an empty line; "ECHO
        // abc" answers "abc".
        reply = line.substr(std::min<size_t>(line.size(), 5)) + "\r\n";
    } else if (line == "CLR") {
        bytes_ = sum_ = 0;
        reply = "OK\r\n";
    } else if (line == "SUM?") {
        reply = std::to_string(bytes_) + "," + std::to_string(sum_) + "\r\n";
    } else if (line.rfind("STREAM ", 0) == 0) {
        uint32_t n = 0;
        const char* first = line.data() + 7;
        const char* last = line.data() + line.size();
        const auto [end, ec] = std::from_chars(first, last, n);
        // Rejects a missing count, stray characters, an overflowing number and counts above
        // kMaxStream; "STREAM 3" answers DATA,1 to DATA,3.
        if (first == last || ec != std::errc() || end != last || n > kMaxStream) {
            reply = "ERR\r\n";
        } else {
            for (uint32_t k = 1; k <= n; ++k)
                reply += "DATA," + std::to_string(k) + "\r\n";
        }
    } else {
        reply = "ERR\r\n";
    }
    // Only "STREAM 0" leaves the reply empty, and then nothing is sent.
    if (!reply.empty()) send(reply, rate_, at);
}

// ---- FPGA loader ----

FpgaLoader::FpgaLoader(Options options, std::vector<uint8_t> image,
                       std::function<void(const std::vector<uint8_t>&)> store)
    : options_(options), image_(std::move(image)), store_(std::move(store)) {}

bool FpgaLoader::refuses(const std::vector<uint8_t>& image) {
    // True when no two neighbouring bytes differ, which also holds for an empty image.
    return std::adjacent_find(image.begin(), image.end(), std::not_equal_to<>()) == image.end();
}

void FpgaLoader::answer(std::string_view text, int rate, Micros now) {
    // A silent loader still changes state; only its output is suppressed.
    if (!options_.silent) send(text, rate, now);
}

void FpgaLoader::receive(uint8_t byte, Micros now) {
    // Every byte, even one ignored below, restarts the timeouts due() reports.
    lastByte_ = now;
    switch (mode_) {
    case Mode::Idle:
        if (byte == '\r') {
            command(line_, now);
            line_.clear();
        } else {
            // Only the end of a line can be a command: garbage before it is dropped.
            if (line_.size() >= 64) line_.erase(0, 1);
            line_ += char(byte);
        }
        break;
    case Mode::Download:
        incoming_.push_back(byte);
        if (incoming_.size() % kBlock == 0) {
            // Blocks count from 1, so the default 0 never matches; with 2 the error comes after
            // 2048 bytes and the data is dropped.
            if (options_.bufferFullAt == incoming_.size() / kBlock) {
                answer("!FPGA_ERR_BF\r", rate_, now);
                toIdle();
            } else if (options_.splitAcks) {
                answer(std::string(kAck / 2, '.'), rate_, now);
                // With kAck = 32, two halves of 16 dots, the second no earlier than 20 ms later.
                answer(std::string(kAck - kAck / 2, '.'), rate_, now + 20000);
            } else {
                answer(std::string(kAck, '.'), rate_, now);
            }
        }
        break;
    case Mode::ReadBack:
        if (byte != '.') break;
        if (readPos_ < image_.size()) {
            // The last block is filled up as erased memory reads.
            std::vector<uint8_t> block(kReadBlock, 0xFF);
            const size_t n = std::min(kReadBlock, image_.size() - readPos_);
            std::copy_n(image_.begin() + ptrdiff_t(readPos_), n, block.begin());
            if (!options_.silent) send(std::move(block), rate_, now);
            // Advancing a full block even after a short one makes the next dot reach the done
            // branch: a 600-byte image reads as 256, 256 and 88 plus 168 bytes of 0xFF.
            readPos_ += kReadBlock;
        } else {
            answer("!FPGA_RDONE\r", rate_, now);
            toIdle();
        }
        break;
    }
}

void FpgaLoader::command(const std::string& line, Micros now) {
    for (const char* prefix : {"##", "??"}) {
        for (int k = 0; k < kRateCount; ++k) {
            if (!endsWith(line, std::string(prefix) + "SMFPGA" + char('0' + k))) continue;
            const bool readBack = prefix[0] == '?';
            if (readBack) answer("!FPGA_RDY\r", rate_, now);
            // Both answers go out at the old rate, before rate_ switches: "##SMFPGA4" announces
            // "115200bps" and only then listens at 115200.
            answer(std::to_string(kBaudRates[k]) + "bps\r", rate_, now);
            rate_ = k;
            mode_ = readBack ? Mode::ReadBack : Mode::Download;
            incoming_.clear();
            readPos_ = 0;
            return;
        }
    }
}

Micros FpgaLoader::due() const {
    switch (mode_) {
    case Mode::Idle:
        return kNever;
    case Mode::Download:
        // Before the first image byte the loader waits idleAfter; after one, a gap of silence ends
        // the image.
        return lastByte_ + (incoming_.empty() ? options_.idleAfter : options_.silence);
    case Mode::ReadBack:
        return lastByte_ + options_.idleAfter;
    }
    return kNever;
}

void FpgaLoader::tick(Micros now) {
    if (now < due()) return;
    // A download with data ends as an image; a download without data or a read-back times out to
    // idle.
    if (mode_ == Mode::Download && !incoming_.empty())
        endImage(now);
    else
        toIdle();
}

void FpgaLoader::endImage(Micros now) {
    image_ = incoming_;
    // The image is kept and stored before the refusal check, so a blank image is stored as well.
    if (store_) store_(image_);
    answer("!FPGA_DONE\r", rate_, now);
    // "!POF" goes out at rate index 0, pofDelay after the done message.
    if (refuses(image_)) answer("!POF\r", 0, now + options_.pofDelay);
    toIdle();
}

void FpgaLoader::toIdle() {
    mode_ = Mode::Idle;
    rate_ = 0;
    line_.clear();
    incoming_.clear();
}

// ---- pseudo-terminals ----

std::optional<Pty> openPty() {
    Pty pty;
    // O_NOCTTY keeps the pseudo-terminal from becoming the process's controlling terminal.
    pty.master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (pty.master < 0) return std::nullopt;
    const char* name = nullptr;
    // ptsname is called only after grantpt and unlockpt succeed.
    if (::grantpt(pty.master) == 0 && ::unlockpt(pty.master) == 0) name = ::ptsname(pty.master);
    if (name) pty.slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios t{};
    // On any failure both descriptors opened so far are closed.
    if (pty.slave < 0 || ::tcgetattr(pty.slave, &t) != 0) {
        ::close(pty.master);
        if (pty.slave >= 0) ::close(pty.slave);
        return std::nullopt;
    }
    ::cfmakeraw(&t);
    ::cfsetspeed(&t, B9600);
    ::tcsetattr(pty.slave, TCSANOW, &t);
    ::fcntl(pty.master, F_SETFL, ::fcntl(pty.master, F_GETFL) | O_NONBLOCK);
    // Copied into a string, since ptsname returns static storage a later call overwrites.
    pty.path = name;
    return pty;
}

int ptyRate(int master) {
    termios t{};
    if (::tcgetattr(master, &t) != 0) return -1;
    // The output speed decides; tcgetattr failing also gives -1.
    const speed_t speed = ::cfgetospeed(&t);
    for (int k = 0; k < kRateCount; ++k)
        if (kPtySpeeds[k] == speed) return k;
    return -1;
}

PtyForward::PtyForward(const std::filesystem::path& pathFile, const std::string& what) {
    const std::optional<Pty> pty = openPty();
    // Without a pseudo-terminal both descriptors stay -1, and receive and poll do nothing.
    if (!pty) {
        std::fprintf(stderr, "qlsim: cannot open a pseudo-terminal for %s\n", what.c_str());
        return;
    }
    master_ = pty->master;
    slave_ = pty->slave;
    std::fprintf(stderr, "qlsim: %s is forwarded to %s\n", what.c_str(), pty->path.c_str());
    std::error_code ec;
    // Missing directories are created; errors are ignored through ec.
    std::filesystem::create_directories(pathFile.parent_path(), ec);
    std::ofstream(pathFile) << pty->path << '\n';
}

PtyForward::~PtyForward() {
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
}

void PtyForward::receive(uint8_t byte, Micros) {
    // A terminal that does not read loses what overflows, as a line without flow control does.
    if (master_ >= 0) (void)!::write(master_, &byte, 1);
}

void PtyForward::poll(Micros now) {
    if (master_ < 0) return;
    std::vector<uint8_t> bytes(SerialPort::kRxBytes);
    const ssize_t n = ::read(master_, bytes.data(), bytes.size());
    // No data on the non-blocking master, or an error, gives n <= 0 and nothing is sent.
    if (n <= 0) return;
    bytes.resize(size_t(n));
    // Without a rate the bytes go out at whatever rate the port runs.
    send(std::move(bytes), std::nullopt, now);
}

// ---- a board's port ----

SerialPort::SerialPort(std::unique_ptr<SerialDevice> device,
                       std::unique_ptr<SerialDevice> subDevice)
    : main_(std::move(device)), sub_(std::move(subDevice)) {}

// Each pass drains the device's output, then handles the earliest of three events, stopping once
// the earliest lies past now: the next transmitted byte leaving, the next device byte arriving,
// and the device's own tick. A handled event can queue new output, hence the loop; on a tie
// transmit goes first, then receive, then tick.
void SerialPort::advanceTo(Micros now) {
    device().poll(now);
    for (;;) {
        for (Outgoing& chunk : device().output)
            for (uint8_t b : chunk.bytes)
                fromDevice_.push_back(Byte{b, chunk.rate.value_or(rate_), chunk.notBefore});
        device().output.clear();

        const Micros txAt = tx_.empty() ? kNever : txDone_;
        // Device bytes go out one after another: at 9600, a byte due at 5000 with the transmitter
        // free since 0 arrives at 6042.
        const Micros rxAt = fromDevice_.empty()
                                ? kNever
                                : std::max(deviceFree_, fromDevice_.front().notBefore) +
                                      byteTime(fromDevice_.front().rate);
        const Micros tickAt = device().due();
        const Micros next = std::min({txAt, rxAt, tickAt});
        if (next > now) break;
        if (next == txAt) {
            const uint8_t b = tx_.front();
            tx_.pop_front();
            // The next queued byte follows back to back at the port's rate.
            if (!tx_.empty()) txDone_ = txAt + byteTime(rate_);
            // A device without a rate hears at the port's rate, so its bytes are never garbled.
            const int heard = heardAt(device().rate());
            if (heard == rate_)
                device().receive(b, txAt);
            else
                device().receiveGarbled(garble(b, rate_, heard), txAt);
        } else if (next == rxAt) {
            const Byte b = fromDevice_.front();
            fromDevice_.pop_front();
            // The device's transmitter is busy until then even when the byte is dropped.
            deviceFree_ = rxAt;
            // A full receive buffer loses what arrives, as the board's does.
            if (open_ && rx_.size() < kRxBytes)
                rx_.push_back(b.rate == rate_ ? b.value : garble(b.value, b.rate, rate_));
        } else {
            device().tick(tickAt);
        }
    }
    // now_ never moves back; write schedules from it.
    now_ = std::max(now_, now);
}

void SerialPort::open() {
    open_ = true;
    // Bytes still queued from the device and the device's own state survive opening.
    tx_.clear();
    rx_.clear();
}

void SerialPort::close() {
    open_ = false;
    tx_.clear();
    rx_.clear();
}

bool SerialPort::write(const uint8_t* data, size_t count) {
    // All or nothing, as the header states, so a partial write never happens.
    if (tx_.size() + count > kTxBytes) return false;
    // A transmitter left idle sends its first byte one byte time after the last advanceTo.
    if (tx_.empty() && count > 0) txDone_ = now_ + byteTime(rate_);
    tx_.insert(tx_.end(), data, data + count);
    return true;
}

size_t SerialPort::read(uint8_t* buffer, size_t size) {
    // Fewer bytes than asked when the receive buffer holds fewer.
    const size_t n = std::min(size, rx_.size());
    std::copy_n(rx_.begin(), n, buffer);
    rx_.erase(rx_.begin(), rx_.begin() + ptrdiff_t(n));
    return n;
}

void SerialPort::setSubBoard(bool on) {
    // Switching to the line already in use changes nothing.
    if (on == subBoard_) return;
    // What the device left behind was on the line that is now cut off.
    device().output.clear();
    fromDevice_.clear();
    // Bytes still in the transmit buffer are kept and go to the newly selected device.
    subBoard_ = on;
}

} // namespace sim
