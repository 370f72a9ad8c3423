// The two small function types every decoder of this library writes through.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

namespace cy32 {

// Receives plain bytes; false when they could not be written.
using DataSink = std::function<bool(const uint8_t *data, size_t n)>;
// Told how much work was just done (plain or packed bytes, as the format counts progress);
// false when the user asked to stop.
using Ticker = std::function<bool(uint64_t n)>;

}  // namespace cy32
