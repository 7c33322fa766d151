#pragma once

#include "model/Enums.hpp"

#include <cstdint>
#include <optional>

// The severity colours of the icon, the rows and the dots, as plain RGB numbers: Low blue (green
// is the "all quiet" colour), Medium orange, High red, Critical a deeper red, none grey.
namespace korvane::SeverityColor {

struct Rgb {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;

    bool operator==(const Rgb&) const = default;
};

inline constexpr Rgb green{52, 199, 89};
inline constexpr Rgb orange{255, 149, 0};
inline constexpr Rgb red{255, 59, 48};
inline constexpr Rgb blue{10, 132, 255};
inline constexpr Rgb deepRed{176, 18, 40};
inline constexpr Rgb grey{142, 142, 147};

Rgb of(std::optional<Severity> severity);

} // namespace korvane::SeverityColor
