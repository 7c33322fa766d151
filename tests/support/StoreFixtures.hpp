#pragma once

#include "model/CyberEvent.hpp"
#include "model/RawItem.hpp"
#include "pipeline/Pipeline.hpp"

#include <memory>
#include <string>

namespace korvane::test {

// A pipeline whose scores are exact: official items (multiplier 1) name one bank of weight 0
// (Alphacorp, Bravocorp, Charliecorp, Deltacorp or Echocorp), whose name becomes the cluster key
// ("ent:alphacorp"), and a title term "zz<severity>" gives the type of that severity. A KEV
// listing adds kevPoints.
std::shared_ptr<const Pipeline> exactScorePipeline(double kevPoints = 0);

// An official item of the test feed, its facts derived from meta.
RawItem officialItem(const std::string& id, const std::string& title, TimePoint published,
                     Meta meta = {}, const std::string& sourceName = "Test Feed");

// A stored incident without items, already notified at its severity, which the pipeline carries
// over unchanged; its headline "Incident <id>" unless given.
CyberEvent notifiedIncident(const std::string& id, Severity severity, TimePoint raisedAt,
                            const std::string& headline = {});

} // namespace korvane::test
