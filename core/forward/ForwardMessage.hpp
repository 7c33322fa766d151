#pragma once

#include "fetch/HTTPPost.hpp"
#include "forward/ForwardTarget.hpp"
#include "model/CyberEvent.hpp"

// What a forwarding target receives for an incident. Remote text stays plain text in every form:
// no header of its own, no markup, no mentions.
namespace korvane::ForwardMessage {

// ntfy: the headline as title, the why line as message, a priority by severity, the article as
// click link, tags. Webhook: the incident's JSON record. Slack and Discord: their text form.
HTTP::PostRequest build(ForwardKind kind, const CyberEvent& incident);

// A harmless incident that shows a target works, at the given severity.
CyberEvent testIncident(Severity severity, TimePoint now);

} // namespace korvane::ForwardMessage
