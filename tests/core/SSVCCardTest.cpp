/*
 * Checks that SSVCCard turns an event's KEV sources into one row per distinct CVE that has a
 * decision, ordered Act, Attend, Track, and that toJson emits the same rows with the raw option
 * values and full timestamp.
 */
#include "present/SSVCCard.hpp"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// Builds a KEV item for cve with the extra meta, then calls deriveFacts so the ssvc meta becomes a
// typed fact.
RawItem kevItem(const std::string& cve, const Meta& extra) {
    RawItem item;
    item.id = "cisa-kev:" + cve;
    item.sourceID = "cisa-kev";
    item.meta = extra;
    item.meta["cve"] = cve;
    item.deriveFacts();
    return item;
}

} // namespace

TEST(SSVCCardTest, oneRowPerDecidedCVEMostUrgentFirst) {
    CyberEvent event;
    event.sources = {
        kevItem("CVE-2026-0003", {{"ssvc", "none,yes,total"}}),
        kevItem("CVE-2026-0002", {{"ssvc", "active,no,total"}, {"ssvcTime", "not a date"}}),
        kevItem("CVE-2026-0001", {}),
        kevItem("cve-2026-0004", {{"ssvc", "active,yes,total"},
                                  {"ssvcTime", "2026-07-20T04:00:00.1Z"},
                                  {"kevDateAdded", "2026-07-19"}}),
        // A second item of a CVE already shown adds no row.
        kevItem("CVE-2026-0004", {{"ssvc", "none,no,partial"}}),
        kevItem("CVE-2026-0005/../x", {{"ssvc", "active,yes,total"}}),
    };
    // Of six sources only three rows remain: one source has no ssvc, one repeats a CVE already
    // given in lowercase, and one id is not a plain CVE id. The lowercase id is shown upper-cased.
    const auto rows = SSVCCard::rows(event);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].cve, "CVE-2026-0004");
    EXPECT_EQ(rows[0].decisionName, "Act");
    EXPECT_EQ(rows[0].points, (std::vector<std::string>{"Exploited in the wild", "Automatable",
                                                        "Total technical impact"}));
    EXPECT_EQ(rows[0].decided, "Decided by CISA on 2026-07-20");
    EXPECT_EQ(rows[0].kev, "In CISA KEV since 2026-07-19");
    EXPECT_EQ(rows[0].recordURL, "https://www.cve.org/CVERecord?id=CVE-2026-0004");
    EXPECT_EQ(rows[1].decisionName, "Attend");
    // An unparsable ssvcTime leaves the decided line empty rather than dropping the row.
    EXPECT_EQ(rows[1].decided, "");
    EXPECT_EQ(rows[2].decisionName, "Track");
    EXPECT_EQ(rows[2].points[0], "No known exploitation");
    EXPECT_NE(rows[0].colour, rows[2].colour);

    const Json json = SSVCCard::toJson(event);
    ASSERT_EQ(json.size(), 3u);
    EXPECT_EQ(json[0], Json::parse(R"({"cve": "CVE-2026-0004", "decision": "Act",
        "exploitation": "active", "automatable": "yes", "technicalImpact": "total",
        "timestamp": "2026-07-20T04:00:00.1Z", "kevDateAdded": "2026-07-19",
        "url": "https://www.cve.org/CVERecord?id=CVE-2026-0004"})"));
    // An event with no sources yields no rows.
    EXPECT_TRUE(SSVCCard::rows(CyberEvent{}).empty());
}
