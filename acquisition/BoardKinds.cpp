/*
 * Holds one fixed model table per program and looks up a model's display name. BoardKinds returns
 * the program's table as a span, and ModelName scans that span.
 */
#include "acquisition/BoardKinds.h"

#include <array>

namespace {

// The element count is part of the type: more initializers than 36 will not compile, and fewer
// would leave zeroed rows with a null Name.
constexpr std::array<TBoardKind, 36> kDaqKinds{{
    {0x1110, "TARVI-1616-100"},  {0x1111, "TARVI-1616-101"},  {0x1112, "TARVI-1616-102"},
    {0x1113, "TARVI-1616-103"},  {0x1114, "TARVI-1616-104"},  {0x1115, "TARVI-1616-105"},
    {0x2110, "TARVI-3216-100"},  {0x2111, "TARVI-3216-101"},  {0x1120, "TARVI-1616-500"},
    {0x1121, "TARVI-1616-501"},  {0x8140, "TARVI-1616-1000"}, {0x8141, "TARVI-1616-1001"},
    {0x1122, "TARVI-1616-502"},  {0x1123, "TARVI-1616-503"},  {0x1124, "TARVI-1616-504"},
    {0x1125, "TARVI-1616-505"},  {0x1140, "TARVI-0816-1000"}, {0x1141, "TARVI-0816-1001"},
    {0x1142, "TARVI-0816-1002"}, {0x1143, "TARVI-0816-1003"}, {0x1144, "TARVI-0816-1004"},
    {0x1145, "TARVI-0816-1005"}, {0x8142, "TARVI-1616-1002"}, {0x8143, "TARVI-1616-1003"},
    {0x8144, "TARVI-1616-1004"}, {0x8145, "TARVI-1616-1005"}, {0x4180, "TARVI-0816-2000"},
    {0x4181, "TARVI-0816-2001"}, {0x4182, "TARVI-0816-2002"}, {0x4183, "TARVI-0816-2003"},
    {0x4184, "TARVI-0816-2004"}, {0x4185, "TARVI-0816-2005"}, {0x4190, "TARVI-0816-5M"},
    {0x4191, "TARVI-0816-5M1"},  {0x41A0, "TARVI-0816-10M"},  {0x41A1, "TARVI-0816-10M1"},
}};

constexpr std::array<TBoardKind, 28> kDsaKinds{{
    {0x1210, "TARVI-1624-200"}, {0x1211, "TARVI-1624-201"},  {0x1214, "TARVI-1624-202"},
    {0x1215, "TARVI-1624-203"}, {0x1290, "TARVI-1624-204"},  {0x1291, "TARVI-1624-205"},
    {0x1212, "TARVI-1624-206"}, {0x1213, "TARVI-1624-207"},  {0x121A, "TARVI-1624"},
    {0x121B, "TARVI-1624E"},    {0x121C, "TARVI-1624E_CNT"}, {0x4210, "TARVI-0824-200"},
    {0x4211, "TARVI-0824-201"}, {0x4214, "TARVI-0824-202"},  {0x4215, "TARVI-0824-203"},
    {0x4290, "TARVI-0824-204"}, {0x4291, "TARVI-0824-205"},  {0x1420, "TARVI-1622-100"},
    {0x1421, "TARVI-1622-101"}, {0x1424, "TARVI-1622-102"},  {0x1425, "TARVI-1622-103"},
    {0x14A0, "TARVI-1622-104"}, {0x14A1, "TARVI-1622-105"},  {0x1422, "TARVI-1622-106"},
    {0x1423, "TARVI-1622-107"}, {0x2420, "TARVI-3222-100"},  {0x2421, "TARVI-3222-101"},
    {0x8210, "TARVI-0424-200"},
}};

} // namespace

// The spans point at static tables, so they stay valid for the whole program; any program other
// than Daq gets the dynamic-signal table.
std::span<const TBoardKind> BoardKinds(Program program) {
    if (program == Program::Daq) return kDaqKinds;
    return kDsaKinds;
}

// A linear scan in which the first row with the model number wins; an unknown number gives the
// generic name.
QString ModelName(Program program, uint32_t modelNo) {
    for (const TBoardKind& kind : BoardKinds(program))
        if (kind.ModelNo == modelNo) return QString::fromLatin1(kind.Name);
    return QStringLiteral("TARVI-DAQ");
}
