/*
 * Builds one simulated board from its definition and keeps its lasting parts in a per-board state
 * file. The constructor sets the identity registers, the misc block, factory calibration and
 * adjustment records, and serial ports whose devices are chosen by name. It then lets loadState
 * overwrite those defaults with whatever matching blocks the file holds, and copies the result
 * into the loaded-adjustment and calibration caches. saveState writes every lasting field as a
 * named block. keepSettings and keepFlash call saveState only when parameters or flash changed,
 * and the destructor runs keepFlash.
 */
#include "simulator/core/SimBoard.h"

#include "board/ModelBits.h"
#include "board/Records.h"
#include "simulator/core/SimAdjust.h"

#include <cstdio>
#include <cstring>

namespace sim {
namespace {

// Copies the raw object bytes of a vector so saveState can store typed arrays as byte blocks. An
// empty vector gives an empty block and skips memcpy.
template <class T> std::vector<uint8_t> toBytes(const std::vector<T>& v) {
    std::vector<uint8_t> out(v.size() * sizeof(T));
    if (!out.empty()) std::memcpy(out.data(), v.data(), out.size());
    return out;
}

// Takes a stored block only when it has exactly the size the board expects.
template <class T> void fromBytes(const Blobs& blobs, const char* name, std::vector<T>& v) {
    // A missing block, an empty target, or a block of another size leaves the constructor's
    // defaults in place. Example: a board with 8 AI channels expects caldac to be 8 * 4 entries of
    // 3 bytes, so only a 96-byte block is taken.
    const auto it = blobs.find(name);
    if (it != blobs.end() && it->second.size() == v.size() * sizeof(T) && !v.empty())
        std::memcpy(v.data(), it->second.data(), it->second.size());
}

// Builds the misc block of a factory-fresh board. The main board identity comes from the
// definition, the sub-board gets version 1 only when a sub-board type is set, and the CAN and
// multiplex enables mirror the definition.
TQlBoardMiscInfoEx defaultMisc(const BoardDef& def) {
    TQlBoardMiscInfoEx m{};
    m.MainBoard.PcbVer = 1;
    m.MainBoard.BoardType = def.boardType;
    m.MainBoard.SeqNo = def.seqNo;
    m.SubBoard.PcbVer = def.subBoardType ? 1 : 0;
    m.SubBoard.BoardType = def.subBoardType;
    m.SubBoard.SeqNo = def.subSeqNo;
    m.CalDate.Year = 2026;
    m.CalDate.Month = 1;
    m.CalDate.Day = 15;
    // The calibration box serial is the sequence number as four hex digits, e.g. seqNo 0x12 gives
    // CB-0012; snprintf cuts it to the field size.
    std::snprintf(m.CalBoxSerial, sizeof m.CalBoxSerial, "CB-%04X", def.seqNo);
    m.Config.EnabledCan = def.can > 0;
    m.Config.EnabledMultiplex = def.multiplex;
    return m;
}

// Eight uppercase, zero-padded hex digits, e.g. 0x1A2B gives 00001A2B; the buffer holds the eight
// digits and the terminator.
std::string hex8(uint32_t v) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

// The device the board set puts on a port. An FPGA loader keeps its image in the state
// folder, per board serial number; a forwarded port writes its terminal's path there.
std::unique_ptr<SerialDevice> serialDevice(const std::string& kind, const BoardDef& def,
                                           const char* port) {
    const std::string serial = hex8(def.serial());
    // Kinds are matched by exact name; a name not listed here falls through to the Responder at
    // the end.
    if (kind == "loopback") return std::make_unique<Loopback>();
    if (kind == "none") return std::make_unique<NoDevice>();
    if (kind == "pty")
        return std::make_unique<PtyForward>(
            stateFolder() / (std::string(port) + "-" + serial + ".pty"),
            "the " + std::string(port) + " port of board " + serial);
    // The image is loaded from the state file before the loader is built, so a loaded image
    // survives a restart. With no image block, operator[] inserts an empty one. The callback keeps
    // the path by value and rewrites the file with only the image block each time it runs.
    if (kind == "fpga") {
        const auto file = stateFolder() / ("fpga-" + serial + ".state");
        Blobs blobs = loadBlobs(file);
        return std::make_unique<FpgaLoader>(FpgaLoader::Options{}, std::move(blobs["image"]),
                                            [file](const std::vector<uint8_t>& image) {
                                                saveBlobs(file, {{"image", image}});
                                            });
    }
    // The identity string names the port and board serial, e.g. QLSIM,UART,00001A2B,1.0.
    return std::make_unique<Responder>("QLSIM," + std::string(port) + "," + serial + ",1.0");
}

} // namespace

Board::Board(Flavour f, const BoardDef& d)
    : flavour(f), def(d), params(f, d), registers(*this), ports(0x100) {
    // The firmware version packs the main FPGA version into the high 16 bits and the sub version
    // into the low ones, e.g. 3 and 7 give 0x00030007.
    registers.set(0, Reg::BoardId, def.model);
    registers.set(0, Reg::FirmwareVersion, uint32_t(def.fpgaMain) << 16 | def.fpgaSub);
    registers.set(0, Reg::SerialNumber, def.serial());
    // One word tells the PXI form factor and the variant with ten calibration modes apart:
    // bit 6, whichever key of the board set sets it.
    registers.set(BoardConfig::Bar, BoardConfig::Address,
                  def.variant | (def.pxi ? BoardConfig::PxiVariant : 0));
    // misc takes the struct's raw bytes, so loadState accepts only a stored block of exactly this
    // size.
    const TQlBoardMiscInfoEx m = defaultMisc(def);
    misc.assign(reinterpret_cast<const uint8_t*>(&m),
                reinterpret_cast<const uint8_t*>(&m) + sizeof m);

    // Factory calibration: values differ per channel and range so a mix-up shows.
    for (uint32_t ch = 0; ch < def.ai; ++ch) {
        // calDac is laid out channel by channel, four ranges each; e.g. channel 2, range 1 gets
        // reference 110 and offsets 122 and 62.
        for (uint32_t r = 0; r < kCalRanges; ++r)
            calDac.push_back(CalDac3{uint8_t(100 + 10 * r), uint8_t(120 + ch), uint8_t(60 + ch)});
        // Gain goes in the low 16 bits and offset in the high 16, so channel 3 gives 0x7F038003.
        calAdj.push_back(uint32_t(0x8000 + ch) | uint32_t(0x7F00 + ch) << 16);
        // Ten modes per channel; channel 0 gets offset -4 and gains 1.000 up to 1.009 across its
        // modes.
        for (uint32_t m = 0; m < kCalModesDsa; ++m)
            calDacDsa.push_back(CalDacDsa{int32_t(ch) - 4, 1.0f + 0.001f * float(ch + m)});
    }
    // Both adjustment records start zeroed at their fixed size, so fromBytes takes only stored
    // ones of that size; shipCntAdjDefaults then gets the whole board.
    for (auto& a : adjustment)
        a.assign(kAdjRecordBytes, 0);
    shipCntAdjDefaults(*this);

    ai.resize(def.ai);
    ctr.resize(def.ctr);
    di.resize(def.di);
    // The sub-board serial packs its type high and its sequence number low, e.g. type 5, seqNo
    // 0x20 gives 00050020. The responder exists only when the model has the SubBoard bit;
    // otherwise the port gets null for it.
    if (def.rs485) {
        // The sub-board answers for itself, under its own serial number.
        const uint32_t subSerial = uint32_t(def.subBoardType) << 16 | def.subSeqNo;
        auto sub = (def.model & ModelBit::SubBoard)
                       ? std::make_unique<Responder>("QLSIM,RS485-SUB," + hex8(subSerial) + ",1.0")
                       : nullptr;
        rs485 = std::make_unique<SerialPort>(serialDevice(def.rs485Device, def, "RS485"),
                                             std::move(sub));
    }
    if (def.uart) uart = std::make_unique<SerialPort>(serialDevice(def.uartDevice, def, "UART"));
    // loadState has to run after every default is set, since fromBytes only overwrites buffers of
    // the expected size. The copies after it make the loaded adjustment and the calibration caches
    // start equal to the stored fields.
    loadState();
    loadedAdjustment = adjustment;
    calDacCache = calDac;
    calAdjCache = calAdj;
    calDacDsaCache = calDacDsa;
}

Board::~Board() {
    keepFlash();
}

void Board::keepFlash() {
    // flash.saved() runs only after saveState succeeded, so a failed write leaves the flash
    // unsaved and a later keepFlash tries again.
    if (flash.unsaved() && saveState()) flash.saved();
}

bool Board::packed() const {
    return flavour == Flavour::Dsa && params.raw(QlParam::PackedDataMode) != 0;
}

void Board::keepSettings() {
    // Compared with the snapshot last stored, so settings that did not change cost no file write.
    std::vector<uint8_t> now = params.kept();
    if (now == keptParams_) return;
    // The snapshot is updated before saving, so a failed save is not tried again until the
    // settings change once more.
    keptParams_ = std::move(now);
    // A folder that cannot be written loses only what a power cut would.
    saveState();
}

uint32_t Board::channelCount(ChannelKind kind) const {
    switch (kind) {
    case ChannelKind::AI:
        return def.ai;
    case ChannelKind::CTR:
        return def.ctr;
    case ChannelKind::DI:
        return def.di;
    }
    // Reached only for a value outside the enumerators.
    return 0;
}

std::filesystem::path Board::stateFile() const {
    // Gives daq or dsa, a dash, eight lowercase hex digits and .state, e.g. daq-00001a2b.state: 18
    // characters, well inside the 40-byte buffer.
    char name[40];
    std::snprintf(name, sizeof name, "%s-%08x.state", flavour == Flavour::Daq ? "daq" : "dsa",
                  def.serial());
    return stateFolder() / name;
}

void Board::loadState() {
    const Blobs blobs = loadBlobs(stateFile());
    fromBytes(blobs, "misc", misc);
    fromBytes(blobs, "caldac", calDac);
    fromBytes(blobs, "caladj", calAdj);
    fromBytes(blobs, "caldacdsa", calDacDsa);
    fromBytes(blobs, "adjust0", adjustment[0]);
    fromBytes(blobs, "adjust1", adjustment[1]);
    if (const auto it = blobs.find("params"); it != blobs.end()) params.restore(it->second);
    if (const auto it = blobs.find("flash"); it != blobs.end()) flash.restore(it->second);
    // keptParams_ takes the restored settings, so the next keepSettings writes only when something
    // changes after loading.
    keptParams_ = params.kept();
    // EEPROM words as (device, address, word) triples.
    if (const auto it = blobs.find("eeprom"); it != blobs.end()) {
        // The division drops a trailing partial word, and the loop stops before an incomplete
        // triple. E.g. 28 bytes give 7 words, read as two triples with one word left over; each
        // word is cut to 16 bits.
        std::vector<uint32_t> triples(it->second.size() / sizeof(uint32_t));
        if (!triples.empty())
            std::memcpy(triples.data(), it->second.data(), triples.size() * sizeof(uint32_t));
        for (size_t i = 0; i + 2 < triples.size(); i += 3)
            eeprom[triples[i]][triples[i + 1]] = uint16_t(triples[i + 2]);
    }
}

// Builds the full set of blocks from the current fields on every call, not just the ones that
// changed.
bool Board::saveState() const {
    Blobs blobs;
    blobs["misc"] = misc;
    blobs["caldac"] = toBytes(calDac);
    blobs["caladj"] = toBytes(calAdj);
    blobs["caldacdsa"] = toBytes(calDacDsa);
    blobs["adjust0"] = adjustment[0];
    blobs["adjust1"] = adjustment[1];
    // Parameters come from the last kept snapshot, not the live store, so only settings that
    // keepSettings took reach the file.
    blobs["params"] = keptParams_;
    std::vector<uint32_t> triples;
    // The nested EEPROM maps flatten in key order into device, address, word triples, the layout
    // loadState reads back; with no words, no block is written.
    for (const auto& [device, words] : eeprom)
        for (const auto& [address, word] : words)
            triples.insert(triples.end(), {device, address, word});
    if (!triples.empty()) blobs["eeprom"] = toBytes(triples);
    // An erased flash is stored as no block.
    if (!flash.content().empty())
        blobs["flash"].assign(flash.content().begin(), flash.content().end());
    return saveBlobs(stateFile(), blobs);
}

} // namespace sim
