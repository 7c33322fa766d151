/*
 * Maps an optional severity to one of the header's colours, with grey for no severity and for any
 * value outside the switch.
 */
#include "present/SeverityColor.hpp"

namespace korvane::SeverityColor {

Rgb of(std::optional<Severity> severity) {
    if (!severity) {
        return grey;
    }
    switch (*severity) {
    case Severity::low:
        return blue;
    case Severity::medium:
        return orange;
    case Severity::high:
        return red;
    case Severity::critical:
        return deepRed;
    }
    return grey;
}

} // namespace korvane::SeverityColor
