#pragma once

#include "model/RawItem.hpp"
#include "resources/Rules.hpp"
#include "scoring/ItemAnalyzer.hpp"
#include "scoring/ItemRefs.hpp"

#include <optional>
#include <string>
#include <vector>

// What an analysed item is about, as a short key: items with equal keys form one incident.
// Forms: "vulns:<vendor>:exploited", "vulns:<vendor>:vuln", "cve:<id>", "ent:<name>" and
// "ent:<name>:<type>" for a technology vendor, and "victim:<words>" for a breach notice or claim
// whose named victim is not a known organisation.
namespace korvane::ClusterKey {

// Absent when the item names no vulnerability family vendor, CVE, known organisation or victim;
// such items are grouped by title similarity instead.
std::optional<std::string> clusterKey(const ItemAnalysis& a, const RawItem& item,
                                      const Rules& rules);
// The first word of meta "vendor", else of the first tech-vendor entity of the title, else the
// smallest product id.
std::optional<std::string> vendorKey(const ItemAnalysis& a, const RawItem& item);
// The vendor as people write it, in the order vendorKey reads it: the first meta "vendor" of the
// items ("Palo Alto Networks"), else the first tech-vendor entity's name, else the name of the
// smallest product id, without its note in brackets; empty when there is none.
std::string vendorName(const ItemAnalysis& merged, const ItemRefs& items, const Rules& rules);

} // namespace korvane::ClusterKey
