// A minimal PNG writer for test screenshots: 24-bit RGB, compressed only where
// bytes repeat (enough for screenshots).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testenv {

// Writes rows of RGB bytes (width * 3 per row, top row first) as a PNG file. False on I/O failure.
bool write_png(const std::string &path, int width, int height, const std::vector<uint8_t> &rgb);

}  // namespace testenv
