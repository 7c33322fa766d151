#include "present/SeverityColor.hpp"

namespace korvane::SeverityColor {

Rgb of(std::optional<Severity> severity) {
    if (!severity) {
        return grey;
    }
    switch (*severity) {
    case Severity::low:
        return green;
    case Severity::medium:
        return orange;
    case Severity::high:
    case Severity::critical:
        return red;
    }
    return grey;
}

} // namespace korvane::SeverityColor
