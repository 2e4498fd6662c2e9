#pragma once

// Serial lines and the devices at their far ends, as simulator/SerialDevices.md describes
// them. A device is told what it hears and when; it answers with chunks of bytes sent at the
// rate it talks at then. Its host plays the line: a board's port in the library's time (the
// bytes paced at the rate, buffers that fill), or the serial device program on a
// pseudo-terminal in real time. Nothing here takes a lock: a board's port runs under the
// library's.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

using Micros = int64_t;
inline constexpr Micros kNever = std::numeric_limits<Micros>::max();

// The rates a port and the devices know, by index.
inline constexpr uint32_t kBaudRates[] = {9600, 19200, 38400, 57600, 115200};
inline constexpr int kRateCount = 5;
// How long one byte (start, 8 data, stop bit) takes on the line at a rate.
Micros byteTime(int rate);
// What a receiver clocked at `heardAt` makes of a byte sent at `sentAt`: framing garbage in
// 0x80..0xFF, never a line end or a dot, so no command or answer is understood.
uint8_t garble(uint8_t byte, int sentAt, int heardAt);

// A chunk a device sends: its bytes leave at `rate` (none: at whatever rate the line runs,
// as a wire does) no earlier than `notBefore`.
struct Outgoing {
    std::vector<uint8_t> bytes;
    std::optional<int> rate;
    Micros notBefore = 0;
};

class SerialDevice {
public:
    virtual ~SerialDevice() = default;
    // The rate the device listens at; none for a wire, which hears every rate.
    virtual std::optional<int> rate() const = 0;
    // One byte arrived at `now`, as the device heard it.
    virtual void receive(uint8_t byte, Micros now) = 0;
    // One byte arrived sent at another rate: what the device made of it.
    virtual void receiveGarbled(uint8_t byte, Micros now) { receive(byte, now); }
    // When the device next acts on its own; kNever for not.
    virtual Micros due() const { return kNever; }
    virtual void tick(Micros) {}
    // Lets a device that forwards to the outside world collect what arrived there.
    virtual void poll(Micros) {}

    // What the device sends, in order; its host takes the chunks.
    std::deque<Outgoing> output;

protected:
    void send(std::string_view text, std::optional<int> rate, Micros notBefore);
    void send(std::vector<uint8_t> bytes, std::optional<int> rate, Micros notBefore);
};

// The default RS-485 device: a line-oriented responder at a fixed rate.
class Responder final : public SerialDevice {
public:
    Responder(std::string identity, int rate = 0) : identity_(std::move(identity)), rate_(rate) {}
    std::optional<int> rate() const override { return rate_; }
    void receive(uint8_t byte, Micros now) override;
    // A byte with a framing error spoils the line it is in: the device starts a new one.
    void receiveGarbled(uint8_t byte, Micros now) override;

    static constexpr Micros kAnswerDelay = 2000;
    static constexpr size_t kMaxLine = 256;
    static constexpr uint32_t kMaxStream = 100000;

private:
    void answer(const std::string& line, Micros now);
    // Adds the bytes of the line just ended to the counts unless it was SUM? or CLR.
    void count(bool counted);

    std::string identity_;
    int rate_;
    std::string line_;
    uint32_t lineBytes_ = 0, lineSum_ = 0; // of the line being received, terminators included
    std::optional<bool> lastCounted_;      // whether the line just ended counted
    uint32_t bytes_ = 0, sum_ = 0;
};

// The default UART device: the port's transmit line tied to its receive line.
class Loopback final : public SerialDevice {
public:
    std::optional<int> rate() const override { return std::nullopt; }
    void receive(uint8_t byte, Micros now) override { send({byte}, std::nullopt, now); }
};

// Nothing at the far end (unplugged, or switched off): what the port sends is lost, nothing
// comes back.
class NoDevice final : public SerialDevice {
public:
    std::optional<int> rate() const override { return std::nullopt; }
    void receive(uint8_t, Micros) override {}
};

// The FPGA configuration loader: rate commands, image blocks with acknowledgements, the
// refusal of a blank image, read-back.
class FpgaLoader final : public SerialDevice {
public:
    struct Options {
        bool silent = false;         // hears everything, answers nothing
        bool splitAcks = false;      // each acknowledgement in two pieces
        uint32_t bufferFullAt = 0;   // the block (from 1) answered with a buffer-full error
        Micros silence = 300000;     // quiet time that ends an image
        Micros pofDelay = 250000;    // after "!FPGA_DONE", at 9600, before "!POF"
        Micros idleAfter = 10000000; // a mode left without a byte returns to idle
    };
    static constexpr size_t kBlock = 1024;
    static constexpr size_t kAck = 32;
    static constexpr size_t kReadBlock = 256;

    // `store` keeps an image the device took; `image` is what it holds at power-on.
    FpgaLoader(Options options, std::vector<uint8_t> image,
               std::function<void(const std::vector<uint8_t>&)> store);
    std::optional<int> rate() const override { return rate_; }
    void receive(uint8_t byte, Micros now) override;
    Micros due() const override;
    void tick(Micros now) override;

    bool idle() const { return mode_ == Mode::Idle; }
    // The rule the device refuses an image by: all its bytes alike (erased or zeroed).
    static bool refuses(const std::vector<uint8_t>& image);

private:
    enum class Mode { Idle, Download, ReadBack };
    void command(const std::string& line, Micros now);
    void endImage(Micros now);
    void toIdle();
    void answer(std::string_view text, int rate, Micros now);

    Options options_;
    std::vector<uint8_t> image_;
    std::function<void(const std::vector<uint8_t>&)> store_;
    Mode mode_ = Mode::Idle;
    int rate_ = 0;
    std::string line_;
    std::vector<uint8_t> incoming_;
    size_t readPos_ = 0;
    Micros lastByte_ = 0;
};

// Forwards a port to a pseudo-terminal, where a user plays the device with any terminal
// program; its path is printed and written to `pathFile`.
class PtyForward final : public SerialDevice {
public:
    explicit PtyForward(const std::filesystem::path& pathFile, const std::string& what);
    ~PtyForward() override;
    std::optional<int> rate() const override { return std::nullopt; }
    void receive(uint8_t byte, Micros now) override;
    void poll(Micros now) override;

private:
    int master_ = -1, slave_ = -1;
};

// Opens a pseudo-terminal in raw mode at 9600 baud: the master descriptor and the path of its
// other end, whose own descriptor (kept open so the line never hangs up) is `slave`.
struct Pty {
    int master = -1, slave = -1;
    std::string path;
};
std::optional<Pty> openPty();
// The rate index the far end set on a pseudo-terminal; -1 for a rate outside the table.
int ptyRate(int master);

// A board's RS-485 or UART port: the line to its device (or, for RS-485 routed to the
// sub-board, to the sub-board's), a transmit buffer draining at the port's rate and a receive
// buffer. Played up to the library's time on every call.
class SerialPort {
public:
    static constexpr size_t kTxBytes = 1024;
    static constexpr size_t kRxBytes = 4096;

    explicit SerialPort(std::unique_ptr<SerialDevice> device,
                        std::unique_ptr<SerialDevice> subDevice = nullptr);

    void advanceTo(Micros now);
    // Opening empties both buffers; a closed port drops what arrives.
    void open();
    void close();
    bool isOpen() const { return open_; }
    // False, with nothing written, when the bytes do not fit the transmit buffer.
    bool write(const uint8_t* data, size_t count);
    size_t read(uint8_t* buffer, size_t size);
    size_t waiting() const { return rx_.size(); }

    int rate() const { return rate_; }
    void setRate(int rate) { rate_ = rate; }
    bool subBoard() const { return subBoard_; }
    bool hasSubBoard() const { return sub_ != nullptr; }
    void setSubBoard(bool on);

private:
    SerialDevice& device() { return subBoard_ && sub_ ? *sub_ : *main_; }
    int heardAt(std::optional<int> rate) const { return rate ? *rate : rate_; }

    struct Byte {
        uint8_t value;
        int rate;
        Micros notBefore;
    };

    std::unique_ptr<SerialDevice> main_, sub_;
    bool open_ = false;
    bool subBoard_ = false;
    int rate_ = 0;
    Micros now_ = 0;
    std::deque<uint8_t> tx_;
    Micros txDone_ = 0; // when the first byte of tx_ has left
    std::deque<Byte> fromDevice_;
    Micros deviceFree_ = 0; // when the device's transmitter finished its last byte
    std::deque<uint8_t> rx_;
};

} // namespace sim
