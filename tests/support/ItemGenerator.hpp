#pragma once

#include "model/RawItem.hpp"
#include "resources/EntityDB.hpp"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace korvane::test {

// Deterministic raw items shaped like a few days of real feeds: known-exploited and NVD
// vulnerabilities with CVE, vendor and EPSS facts, breach notices with record counts, ransomware
// claims, news about named organisations, keyless news whose titles retell the same stories in
// overlapping words, and some noise. A seed gives the same items on every machine.
class ItemGenerator {
public:
    explicit ItemGenerator(uint32_t seed);

    // `count` items published up to 80 hours before `now` (KEV entries up to 30 days).
    std::vector<RawItem> items(size_t count, TimePoint now);

    // The organisations, vendors and agencies the items name, for an entity database.
    static std::vector<EntityDB::Definition> entities();

private:
    template <typename T>
    const T& pick(const std::vector<T>& from);
    size_t below(size_t n);
    bool chance(double p);

    RawItem vulnerabilityCatalogueItem(size_t n, TimePoint now);
    RawItem vulnerabilityDatabaseItem(size_t n, TimePoint now);
    RawItem breachNotice(size_t n, TimePoint now);
    RawItem ransomwareClaim(size_t n, TimePoint now);
    RawItem organisationNews(size_t n, TimePoint now);
    RawItem storyNews(size_t n, TimePoint now);
    RawItem noise(size_t n, TimePoint now);

    RawItem base(size_t n, TimePoint published);
    TimePoint recent(TimePoint now);
    std::string cve();
    std::string madeUpName();
    std::string summarySentences(size_t count);

    std::mt19937 m_random;
    uint32_t m_seed;
};

} // namespace korvane::test
