/*
 * Checks the CVE record reader and the SSVC helpers. These cover the decision tree that maps three
 * decision points to a coordinator decision and the compact text form of those points. They also
 * cover extracting CISA's judgement (SSVC points with their timestamp, plus a KEV date) from CVE
 * records and NVD metrics. Corpus tests skip when the shared corpus is absent, and fixture tests
 * feed records built with misleading content. Anything that is not a record of the requested CVE
 * throws, while a record without a usable judgement yields an empty one.
 */
#include "ingestion/sources/CVERecord.hpp"

#include "TestSupport.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace korvane;
using namespace korvane::SSVC;

namespace {

// Lets a judgement be compared in one expectation: the points when SSVC was read, otherwise no
// value.
std::optional<Points> pointsOf(const CVERecord::CISAJudgement& judgement) {
    return judgement.ssvc ? std::optional(judgement.ssvc->points) : std::nullopt;
}

// A missing corpus file gives an empty string, which the callers turn into a skip.
std::string corpusRecord(const std::string& name) {
    const auto path = test::corpusFile(name);
    return path ? test::readFile(*path) : std::string();
}

} // namespace

TEST(SSVCDecision, theCoordinatorTreeAtMediumMissionImpact) {
    struct Case {
        Exploitation exploitation;
        Automatable automatable;
        TechnicalImpact impact;
        Decision decision;
    };
    // Act needs active exploitation, automation and total impact together. Proof of concept with
    // total impact gives Track* whatever the automation, and no exploitation gives Track even at
    // total impact.
    const Case cases[] = {
        {Exploitation::active, Automatable::yes, TechnicalImpact::total, Decision::act},
        {Exploitation::active, Automatable::yes, TechnicalImpact::partial, Decision::attend},
        {Exploitation::active, Automatable::no, TechnicalImpact::total, Decision::attend},
        {Exploitation::active, Automatable::no, TechnicalImpact::partial, Decision::track},
        {Exploitation::poc, Automatable::yes, TechnicalImpact::total, Decision::trackStar},
        {Exploitation::poc, Automatable::no, TechnicalImpact::total, Decision::trackStar},
        {Exploitation::poc, Automatable::yes, TechnicalImpact::partial, Decision::track},
        {Exploitation::none, Automatable::yes, TechnicalImpact::total, Decision::track},
        {Exploitation::none, Automatable::no, TechnicalImpact::partial, Decision::track},
    };
    for (const Case& c : cases) {
        const Points points{c.exploitation, c.automatable, c.impact};
        // The text form in the message names the failing case.
        EXPECT_EQ(decide(points), c.decision) << metaText(points);
    }
}

TEST(SSVCDecision, storedTextRoundTripsAndRefusesAnythingElse) {
    const Points points{Exploitation::poc, Automatable::no, TechnicalImpact::total};
    // The stored form is the three lower-case names joined by commas, in the order exploitation,
    // automatable, impact.
    EXPECT_EQ(metaText(points), "poc,no,total");
    EXPECT_EQ(fromMetaText("poc,no,total"), points);
    // Parsing ignores case, so capitalised names read back to the same points.
    EXPECT_EQ(fromMetaText("Active,YES,Total"),
              (Points{Exploitation::active, Automatable::yes, TechnicalImpact::total}));
    // Only exactly three non-empty, unpadded, known names are accepted; a blank after a comma or
    // an unknown value is refused.
    for (const char* bad : {"", "active", "active,yes", "active,yes,total,extra", "active,,total",
                            "active, yes,total", "widespread,yes,total"}) {
        EXPECT_FALSE(fromMetaText(bad)) << bad;
    }
    // Decision names keep their display spelling, and decisionFrom matches it exactly, so
    // lower-case act is refused.
    EXPECT_EQ(name(Decision::trackStar), "Track*");
    EXPECT_EQ(decisionFrom("Track*"), Decision::trackStar);
    EXPECT_FALSE(decisionFrom("act"));
}

TEST(CVERecordReader, publishedRecordsGiveCISAsDecisionPoints) {
    const std::string act = corpusRecord("ssvc/CVE-2024-1709.json");
    const std::string track = corpusRecord("ssvc/CVE-2024-3094.json");
    if (act.empty() || track.empty()) {
        GTEST_SKIP() << "the shared corpus is not there";
    }
    const auto screenConnect = CVERecord::read(act, "CVE-2024-1709");
    ASSERT_TRUE(screenConnect.ssvc);
    EXPECT_EQ(screenConnect.ssvc->points,
              (Points{Exploitation::active, Automatable::yes, TechnicalImpact::total}));
    EXPECT_EQ(screenConnect.ssvc->timestamp, "2024-02-24T05:00:21.568850Z");
    EXPECT_EQ(screenConnect.kevDateAdded, "2024-02-22");
    EXPECT_EQ(decide(screenConnect.ssvc->points), Decision::act);

    // The requested id is matched regardless of case, so the lower-case request still reads the
    // record.
    const auto xz = CVERecord::read(track, "cve-2024-3094");
    EXPECT_EQ(pointsOf(xz), (Points{Exploitation::none, Automatable::yes, TechnicalImpact::total}));
    // No KEV date is present when the CVE was never added to the catalogue.
    EXPECT_FALSE(xz.kevDateAdded);
}

TEST(CVERecordReader, nvdCarriesTheSameDecisionInItsOwnSpelling) {
    const auto path = test::corpusFile("nvd/osvdev_CVE-2024-3094.json");
    if (!path) {
        GTEST_SKIP() << "the shared corpus is not there";
    }
    const Json document = Json::parse(test::readFile(*path));
    const Json& metrics = document["vulnerabilities"][0]["cve"]["metrics"];
    const auto assessment = CVERecord::fromNVDMetrics(metrics);
    ASSERT_TRUE(assessment);
    EXPECT_EQ(assessment->points,
              (Points{Exploitation::none, Automatable::yes, TechnicalImpact::total}));
    EXPECT_EQ(assessment->timestamp, "2024-04-02T04:00:23.138684Z");
    // Metrics without an SSVC entry give no assessment rather than throwing.
    EXPECT_FALSE(CVERecord::fromNVDMetrics(Json::parse(R"({"cvssMetricV31": []})")));
}

TEST(CVERecordReader, hostileRecordsGiveOnlyWhatCISASaid) {
    const auto read = [](const std::string& name, const std::string& cve) {
        return CVERecord::read(test::readFile(test::fixture("ssvc/" + name)), cve);
    };
    // Only CISA's containers count, and of two decisions the later one.
    const auto two = read("TwoCisaContainers.json", "CVE-2025-0001");
    EXPECT_EQ(pointsOf(two),
              (Points{Exploitation::active, Automatable::no, TechnicalImpact::total}));
    // The timestamp is that of the decision kept.
    EXPECT_EQ(two.ssvc->timestamp, "2025-02-20T10:00:00Z");
    EXPECT_EQ(two.kevDateAdded, "2025-02-19");

    EXPECT_EQ(pointsOf(read("OptionsInAnotherOrder.json", "CVE-2025-0002")),
              (Points{Exploitation::poc, Automatable::yes, TechnicalImpact::total}));
    // A value CISA does not define, a mistyped value, options that are no list, a point missing.
    EXPECT_EQ(read("UnknownValues.json", "CVE-2025-0003"), CVERecord::CISAJudgement{});
    EXPECT_EQ(read("NoCisaContainer.json", "CVE-2025-0004"), CVERecord::CISAJudgement{});
    const auto kevOnly = read("CisaContainerWithoutSsvc.json", "CVE-2025-0005");
    EXPECT_FALSE(kevOnly.ssvc);
    EXPECT_EQ(kevOnly.kevDateAdded, "2025-05-02");
    // An empty containers object is still a record of the CVE, so it reads as no judgement instead
    // of throwing.
    EXPECT_EQ(CVERecord::read(R"({"cveMetadata": {"cveId": "CVE-2025-0006"}, "containers": {}})",
                              "CVE-2025-0006"),
              CVERecord::CISAJudgement{});
}

TEST(CVERecordReader, whatIsNoRecordOfTheCVEAskedForThrows) {
    // Non-JSON text throws a general exception, while JSON that is no CVE record, or a record of
    // another CVE, throws RecordError.
    EXPECT_THROW(CVERecord::read("<html><body>Service unavailable</body></html>", "CVE-2025-0001"),
                 std::exception);
    EXPECT_THROW(CVERecord::read(R"({"message": "not found"})", "CVE-2025-0001"),
                 CVERecord::RecordError);
    EXPECT_THROW(CVERecord::read(test::readFile(test::fixture("ssvc/TwoCisaContainers.json")),
                                 "CVE-2025-9999"),
                 CVERecord::RecordError);
}
