/*
 * Configures one board group for a run through the board library and gathers what the library
 * answers. ConfigureGroup sizes the correction vectors from the library's channel counts and reads
 * the counter set-ups into the shared tables. It then sets the rate, scan size and buffers, and
 * builds the frequency meters from the counter columns. Only after QlSyncConfigure does it read
 * back the rate the group runs at and the analog corrections. The data-acquisition program sends
 * its rate as a whole numerator over a power of ten, while the dynamic-signal program sends the
 * float's bits unchanged. Every library status goes through the caller's check.
 */
#include "acquisition/GroupConfig.h"

#include "board/BoardLibrary.h"
#include "board/ModelBits.h"
#include "board/ParamIds.h"
#include "platform/Convert.h"
#include "platform/NumberFormat.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <climits>
#include <cmath>

namespace {

constexpr uint32_t kDaqGain5V = 0x39200140;  // 5 / 32767 as a single
constexpr uint32_t kDaqGain10V = 0x39A00140; // 10 / 32767 as a single

// The decimal a single-precision value was typed as: its shortest exact form, so that 0.1
// counts one decimal and not the ten its binary approximation would show.
double typedValue(float v) {
    char text[32];
    // Without a format, to_chars writes the shortest text that reads back to the same float, so
    // 0.1f gives "0.1", which from_chars then reads as the double nearest 0.1.
    const auto end = std::to_chars(text, text + sizeof text, v).ptr;
    double d = 0;
    std::from_chars(text, end, d);
    return d;
}

uint32_t readParam(uint32_t group, uint32_t id, const CallCheck& check) {
    uint32_t v = 0;
    // When the call fails and check returns without raising, the result stays 0.
    check(QlGetParam(group, id, &v));
    return v;
}

void setRate(Program program, uint32_t group, const TGroupSettings& s, TAcqContext& context,
             const CallCheck& check) {
    if (program == Program::Dsa) {
        // The dynamic-signal library takes the rate as the raw bits of the single.
        check(QlSyncSetParam(group, QlParam::SampleRateFloat, std::bit_cast<uint32_t>(s.rate)));
        check(QlSyncSetParam(group, QlParam::ScanSize, uint32_t(s.scanSize)));
        // This program always uses a fixed read timeout; s.timeOut is sent only by the
        // data-acquisition branch.
        check(QlSyncSetParam(group, QlParam::ReadTimeout, 600000));
        check(QlSyncSetParam(group, QlParam::DmaBlockCount, s.dmaBlocks));
        // The skip count is kept in the context as well as sent to the library.
        context.FNoOfAISkip = s.aiSkipBlocks;
        check(QlSyncSetParam(group, QlParam::AiSkipBlockCount, uint32_t(s.aiSkipBlocks)));
        return;
    }
    // For example, 12.5 becomes 125 over 10, sent as two whole parameters; GroupSettingsError has
    // kept the numerator within the signed 32-bit range.
    const TRateRatio ratio = RateRatio(s.rate);
    check(QlSyncSetParam(group, QlParam::SampleRateNumerator, uint32_t(ratio.numerator)));
    check(QlSyncSetParam(group, QlParam::SampleRateDivisor, uint32_t(ratio.divisor)));
    check(QlSyncSetParam(group, QlParam::ScanSize, uint32_t(s.scanSize)));
    check(QlSyncSetParam(group, QlParam::ReadTimeout, uint32_t(s.timeOut)));
    check(QlSyncSetParam(group, QlParam::DmaBlockCount, s.dmaBlocks));
}

// Counter columns: each counter, and its sub-counter once more when it delivers one. The
// channel number of each counter index is asked for once, here, for the pages as well.
void readCounters(Program program, uint32_t group, TChannelTables& tables, TGroupConfig& config,
                  const CallCheck& check) {
    TAcqContext& c = config.context;
    // Indexes whose channel number comes back negative keep -1 and add no column.
    config.counterChannels.assign(size_t(c.FChannelCountCTR), -1);
    for (int32_t i = 0; i < c.FChannelCountCTR; ++i) {
        const int32_t ch = config.counterChannels[size_t(i)] =
            QlSyncGetChannelNoCTR(group, uint32_t(i));
        if (ch < 0) continue;
        ReadCounterSetup(program, int32_t(group), tables, ch, true, check);
        c.FCNTDataVec.push_back(ch);
        // A counter whose sub-counter is selected appears twice in a row in FCNTDataVec; the pass
        // builder and raw lines recognise a sub-counter column by that repeat.
        if (tables.counterSelectSubCTR(program, size_t(ch))) c.FCNTDataVec.push_back(ch);
    }
    // This counts columns, sub-counter columns included, not counters.
    c.FActiveChannelsCNT = int32_t(c.FCNTDataVec.size());
}

// What the dynamic-signal library corrects each analog channel with, and whether its samples
// arrive packed.
void readCorrections(uint32_t group, TGroupConfig& config, const CallCheck& check) {
    TAcqContext& c = config.context;
    // Corrections are stored by position i while the library is asked by channel number ch; a
    // position with a negative channel keeps gain and offset 0 and stays unpacked.
    for (size_t i = 0; i < size_t(c.FChannelCountAI); ++i) {
        const int32_t ch = QlSyncGetChannelNo(group, uint32_t(i));
        if (ch < 0) continue;
        c.FCorrGain[i] = QlSyncGetChannelFactor(group, uint32_t(ch));
        c.FCorrOffset[i] = QlSyncGetChannelOffset(group, uint32_t(ch));
        // Each channel adds one memo line: the gain to 18 decimals, then the offset as eight hex
        // digits and in decimal.
        config.memo << QString::asprintf("Gain[%.18f]", double(c.FCorrGain[i])) +
                           QStringLiteral("Offset[%1(%2)]")
                               .arg(IntToHex(uint32_t(c.FCorrOffset[i]), 8))
                               .arg(c.FCorrOffset[i]);
        dsa::TQlChannelProp prop{};
        check(QlSyncGetChannelPropDsa(group, uint32_t(ch), &prop));
        c.FCorrPacked[i] = prop.Packed != 0;
    }
}

} // namespace

QString RateText(double rate) {
    return formatFloatPattern(QStringLiteral("0.##########"), rate);
}

TRateRatio RateRatio(float rate) {
    // The decimals are counted in the text; for example, 2.25f gives "2.25", so the divisor is 100
    // and the numerator is round(2.25 * 100) = 225. A rate without a point keeps divisor 1.
    const QString text = RateText(typedValue(rate));
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    TRateRatio ratio;
    if (point >= 0)
        for (qsizetype i = point + 1; i < text.size(); ++i)
            ratio.divisor *= 10;
    ratio.numerator = std::round(typedValue(rate) * ratio.divisor);
    return ratio;
}

QString GroupSettingsError(Program program, const TGroupSettings& settings, int32_t group) {
    const bool dsa = program == Program::Dsa;
    const double numerator = RateRatio(settings.rate).numerator;
    // For the dynamic-signal program the rate's bits are read as a signed integer, so zero gives 0
    // and any negative rate gives a negative value; both fail.
    const bool rateBad = dsa ? std::bit_cast<int32_t>(settings.rate) < 1 : numerator < 1;
    if (rateBad) return QStringLiteral("Error Sampling rate");
    if (settings.scanSize <= 0) return QStringLiteral("Error ScanSize");
    if (group < 0) return QStringLiteral("Error Master board not Defined");
    // This check comes after the board check, so a missing board is reported first when both
    // apply.
    if (!dsa && numerator > INT32_MAX) return QStringLiteral("Error Sampling rate");
    return {};
}

void ReadCounterSetup(Program program, int32_t group, TChannelTables& tables, int32_t ch,
                      bool property, const CallCheck& check) {
    const auto g = uint32_t(group);
    const auto c = uint32_t(ch);
    // The tables are asked to hold ch + 1 entries before entry ch is indexed.
    tables.reserveCounters(program, size_t(ch) + 1);
    if (program == Program::Dsa) {
        auto& entry = tables.CTRDsa[size_t(ch)];
        check(QlSyncGetChannelCTRDsa(g, c, &entry.ChannelCTR));
        if (property) check(QlSyncGetChannelPropCTRDsa(g, c, &entry.PropCTR));
    } else {
        auto& entry = tables.CTRDaq[size_t(ch)];
        check(QlSyncGetChannelCTRDaq(g, c, &entry.ChannelCTR));
        if (property) check(QlSyncGetChannelPropCTRDaq(g, c, &entry.PropCTR));
        // The super-counter property is read for every data-acquisition channel, whatever
        // `property` says.
        check(QlSyncGetChannelPropSuperCTR(g, c, &entry.PropSuperCTR));
    }
}

TGroupConfig ConfigureGroup(Program program, int32_t groupNo, const TGroupSettings& settings,
                            TChannelTables& tables, const CallCheck& check) {
    const bool dsa = program == Program::Dsa;
    const auto group = uint32_t(groupNo);
    TGroupConfig config;
    TAcqContext& c = config.context;
    c.program = program;
    c.SyncBoardNo = groupNo;
    // A negative count from the library is treated as no channels.
    c.FChannelCountAI = std::max(QlSyncGetChannelCount(group), 0);
    c.FChannelCountCTR = std::max(QlSyncGetChannelCountCTR(group), 0);
    c.FChannelCountDI = std::max(QlSyncGetChannelCountDI(group), 0);
    const auto nAI = size_t(c.FChannelCountAI);
    c.FCorrGain.assign(nAI, 0);
    c.FCorrOffset.assign(nAI, 0);
    if (dsa) {
        c.FCorrRange.assign(nAI, 0);
        c.FCorrPacked.assign(nAI, false);
    }
    // readCounters must run before the meters are built, since columnChannel reads the
    // counterChannels it fills.
    readCounters(program, group, tables, config, check);
    setRate(program, group, settings, c, check);

    // Frequency meters: an odd counter counting time beside an even one counting events.
    const auto columnChannel = [&config](int32_t d) { return config.counterChannels[size_t(d)]; };
    // Set when BuildFreqMeasures reports failure; the configuration goes on.
    config.timerSourceMissing =
        !BuildFreqMeasures(program, tables, c.FChannelCountCTR, columnChannel, c.FFreqMeasures);

    if (!dsa) {
        TQlBoardPciInfo pci{};
        check(QlGetPciInfo(group, &pci));
        // The board acts as master only when it reports itself master and the user forces it;
        // otherwise 0 is sent. This must be set before QlSyncConfigure.
        check(
            QlSetParam(group, QlParam::ActAsMaster, (pci.Master && settings.forceMaster) ? 1 : 0));
    }
    check(QlSyncConfigure(group));

    if (dsa) {
        // The rate is read back rather than taken from the settings, since the library settles it
        // during configuration.
        config.rate = std::bit_cast<float>(readParam(group, QlParam::SampleRateFloat, check));
        readCorrections(group, config, check);
    } else {
        const uint32_t num = readParam(group, QlParam::SampleRateNumerator, check);
        const uint32_t div = readParam(group, QlParam::SampleRateDivisor, check);
        // A zero divisor gives rate 0 instead of a division.
        config.rate = div ? double(num) / div : 0.0;
        const bool fiveVolt = Is0816FastModel(settings.modelNo);
        // Every analog channel gets the same gain, chosen by the board model; this replaces the
        // zeros assigned above.
        c.FCorrGain.assign(nAI, std::bit_cast<float>(fiveVolt ? kDaqGain5V : kDaqGain10V));
    }
    return config;
}
