/*
 * Moves the rule set and database in, then builds analyser and scorer on those members.
 */
#include "scoring/ScoringEngine.hpp"

namespace korvane {

ScoringEngine::ScoringEngine(Rules rules, EntityDB entities)
    : m_rules(std::move(rules))
    , m_entities(std::move(entities))
    , m_analyzer(m_rules, m_entities)
    , m_scorer(m_rules) {}

} // namespace korvane
