/*
 * Holds the alpha-2/alpha-3 table and answers lookups in both directions through two sorted maps,
 * each built once from it on first use. buildMap turns the table into a map keyed by either field,
 * chosen through pointers to members. iso2Index and iso3ToIso2 each cache one such map in a
 * function-local static, and lookup copies a found value into an owned string. The maps hold views
 * into the table's string literals, which live for the whole program, so the views never dangle.
 */
#include "models/iso_mappings.h"

namespace ferrolin {

// clang-format off
const std::array<IsoCodePair, 250> iso2ToIso3{{
    {"AF", "AFG"}, {"AX", "ALA"}, {"AL", "ALB"}, {"DZ", "DZA"}, {"AS", "ASM"}, {"AD", "AND"},
    {"AO", "AGO"}, {"AI", "AIA"}, {"AQ", "ATA"}, {"AG", "ATG"}, {"AR", "ARG"}, {"AM", "ARM"},
    {"AW", "ABW"}, {"AU", "AUS"}, {"AT", "AUT"}, {"AZ", "AZE"}, {"BS", "BHS"}, {"BH", "BHR"},
    {"BD", "BGD"}, {"BB", "BRB"}, {"BY", "BLR"}, {"BE", "BEL"}, {"BZ", "BLZ"}, {"BJ", "BEN"},
    {"BM", "BMU"}, {"BT", "BTN"}, {"BO", "BOL"}, {"BQ", "BES"}, {"BA", "BIH"}, {"BW", "BWA"},
    {"BV", "BVT"}, {"BR", "BRA"}, {"IO", "IOT"}, {"BN", "BRN"}, {"BG", "BGR"}, {"BF", "BFA"},
    {"BI", "BDI"}, {"KH", "KHM"}, {"CM", "CMR"}, {"CA", "CAN"}, {"CV", "CPV"}, {"KY", "CYM"},
    {"CF", "CAF"}, {"TD", "TCD"}, {"CL", "CHL"}, {"CN", "CHN"}, {"CX", "CXR"}, {"CC", "CCK"},
    {"CO", "COL"}, {"KM", "COM"}, {"CG", "COG"}, {"CD", "COD"}, {"CK", "COK"}, {"CR", "CRI"},
    {"CI", "CIV"}, {"HR", "HRV"}, {"CU", "CUB"}, {"CW", "CUW"}, {"CY", "CYP"}, {"CZ", "CZE"},
    {"DK", "DNK"}, {"DJ", "DJI"}, {"DM", "DMA"}, {"DO", "DOM"}, {"EC", "ECU"}, {"EG", "EGY"},
    {"SV", "SLV"}, {"GQ", "GNQ"}, {"ER", "ERI"}, {"EE", "EST"}, {"SZ", "SWZ"}, {"ET", "ETH"},
    {"FK", "FLK"}, {"FO", "FRO"}, {"FJ", "FJI"}, {"FI", "FIN"}, {"FR", "FRA"}, {"GF", "GUF"},
    {"PF", "PYF"}, {"TF", "ATF"}, {"GA", "GAB"}, {"GM", "GMB"}, {"GE", "GEO"}, {"DE", "DEU"},
    {"GH", "GHA"}, {"GI", "GIB"}, {"GR", "GRC"}, {"GL", "GRL"}, {"GD", "GRD"}, {"GP", "GLP"},
    {"GU", "GUM"}, {"GT", "GTM"}, {"GG", "GGY"}, {"GN", "GIN"}, {"GW", "GNB"}, {"GY", "GUY"},
    {"HT", "HTI"}, {"HM", "HMD"}, {"VA", "VAT"}, {"HN", "HND"}, {"HK", "HKG"}, {"HU", "HUN"},
    {"IS", "ISL"}, {"IN", "IND"}, {"ID", "IDN"}, {"IR", "IRN"}, {"IQ", "IRQ"}, {"IE", "IRL"},
    {"IM", "IMN"}, {"IL", "ISR"}, {"IT", "ITA"}, {"JM", "JAM"}, {"JP", "JPN"}, {"JE", "JEY"},
    {"JO", "JOR"}, {"KZ", "KAZ"}, {"KE", "KEN"}, {"KI", "KIR"}, {"KP", "PRK"}, {"KR", "KOR"},
    {"KW", "KWT"}, {"KG", "KGZ"}, {"XK", "XKS"}, {"LA", "LAO"}, {"LV", "LVA"}, {"LB", "LBN"},
    {"LS", "LSO"}, {"LR", "LBR"}, {"LY", "LBY"}, {"LI", "LIE"}, {"LT", "LTU"}, {"LU", "LUX"},
    {"MO", "MAC"}, {"MG", "MDG"}, {"MW", "MWI"}, {"MY", "MYS"}, {"MV", "MDV"}, {"ML", "MLI"},
    {"MT", "MLT"}, {"MH", "MHL"}, {"MQ", "MTQ"}, {"MR", "MRT"}, {"MU", "MUS"}, {"YT", "MYT"},
    {"MX", "MEX"}, {"FM", "FSM"}, {"MD", "MDA"}, {"MC", "MCO"}, {"MN", "MNG"}, {"ME", "MNE"},
    {"MS", "MSR"}, {"MA", "MAR"}, {"MZ", "MOZ"}, {"MM", "MMR"}, {"NA", "NAM"}, {"NR", "NRU"},
    {"NP", "NPL"}, {"NL", "NLD"}, {"NC", "NCL"}, {"NZ", "NZL"}, {"NI", "NIC"}, {"NE", "NER"},
    {"NG", "NGA"}, {"NU", "NIU"}, {"NF", "NFK"}, {"MK", "MKD"}, {"MP", "MNP"}, {"NO", "NOR"},
    {"OM", "OMN"}, {"PK", "PAK"}, {"PW", "PLW"}, {"PS", "PSE"}, {"PA", "PAN"}, {"PG", "PNG"},
    {"PY", "PRY"}, {"PE", "PER"}, {"PH", "PHL"}, {"PN", "PCN"}, {"PL", "POL"}, {"PT", "PRT"},
    {"PR", "PRI"}, {"QA", "QAT"}, {"RE", "REU"}, {"RO", "ROU"}, {"RU", "RUS"}, {"RW", "RWA"},
    {"BL", "BLM"}, {"SH", "SHN"}, {"KN", "KNA"}, {"LC", "LCA"}, {"MF", "MAF"}, {"PM", "SPM"},
    {"VC", "VCT"}, {"WS", "WSM"}, {"SM", "SMR"}, {"ST", "STP"}, {"SA", "SAU"}, {"SN", "SEN"},
    {"RS", "SRB"}, {"SC", "SYC"}, {"SL", "SLE"}, {"SG", "SGP"}, {"SX", "SXM"}, {"SK", "SVK"},
    {"SI", "SVN"}, {"SB", "SLB"}, {"SO", "SOM"}, {"ZA", "ZAF"}, {"GS", "SGS"}, {"SS", "SSD"},
    {"ES", "ESP"}, {"LK", "LKA"}, {"SD", "SDN"}, {"SR", "SUR"}, {"SJ", "SJM"}, {"SE", "SWE"},
    {"CH", "CHE"}, {"SY", "SYR"}, {"TW", "TWN"}, {"TJ", "TJK"}, {"TZ", "TZA"}, {"TH", "THA"},
    {"TL", "TLS"}, {"TG", "TGO"}, {"TK", "TKL"}, {"TO", "TON"}, {"TT", "TTO"}, {"TN", "TUN"},
    {"TR", "TUR"}, {"TM", "TKM"}, {"TC", "TCA"}, {"TV", "TUV"}, {"UG", "UGA"}, {"UA", "UKR"},
    {"AE", "ARE"}, {"GB", "GBR"}, {"US", "USA"}, {"UM", "UMI"}, {"UY", "URY"}, {"UZ", "UZB"},
    {"VU", "VUT"}, {"VE", "VEN"}, {"VN", "VNM"}, {"VG", "VGB"}, {"VI", "VIR"}, {"WF", "WLF"},
    {"EH", "ESH"}, {"YE", "YEM"}, {"ZM", "ZMB"}, {"ZW", "ZWE"},
}};
// clang-format on

namespace {

using CodeMap = std::map<std::string_view, std::string_view>;
using CodeField = std::string_view IsoCodePair::*;

// Keys each pair by the member `key` and maps it to the member `value`; emplace leaves an existing
// key alone, so if a code appeared twice the earlier table row would win.
CodeMap buildMap(CodeField key, CodeField value)
{
    CodeMap map;
    for (const auto& pair : iso2ToIso3) {
        // The .* operator reads the member the pointer names: with key &IsoCodePair::iso2, the
        // pair {"AF", "AFG"} inserts "AF" → "AFG".
        map.emplace(pair.*key, pair.*value);
    }
    return map;
}

// Function-local statics are initialised once, even under concurrent first use.
const CodeMap& iso2Index()
{
    // Keyed by alpha-2 and kept inside this file, while the alpha-3 map is exported through
    // iso3ToIso2.
    static const CodeMap index = buildMap(&IsoCodePair::iso2, &IsoCodePair::iso3);
    return index;
}

// Returns an owned copy of the mapped code so callers never hold a view into the map; a miss is
// nullopt.
std::optional<std::string> lookup(const CodeMap& map, std::string_view code)
{
    // An exact, case-sensitive find, so "us" or " US" misses where "US" hits.
    const auto found = map.find(code);
    if (found == map.end()) {
        return std::nullopt;
    }
    return std::string(found->second);
}

}  // namespace

// Built from the same table with the fields swapped, so each alpha-3 code maps back to the alpha-2
// code it was paired with.
const std::map<std::string_view, std::string_view>& iso3ToIso2()
{
    static const CodeMap inverse = buildMap(&IsoCodePair::iso3, &IsoCodePair::iso2);
    return inverse;
}

std::optional<std::string> iso3ForIso2(std::string_view iso2)
{
    // For example, "FR" gives "FRA", and "FRA" gives nullopt because it is not an alpha-2 key.
    return lookup(iso2Index(), iso2);
}

std::optional<std::string> iso2ForIso3(std::string_view iso3)
{
    // For example, "GBR" gives "GB".
    return lookup(iso3ToIso2(), iso3);
}

// For example, "DE" becomes "DEU", while "DEU", "de" or an unknown code is not an alpha-2 key and
// comes back unchanged.
std::string iso3OrSame(std::string_view code)
{
    // The fallback string is built even when the lookup hits.
    return iso3ForIso2(code).value_or(std::string(code));
}

}  // namespace ferrolin
