// SPDX-License-Identifier: GPL-3.0-or-later
// Reads a Windows BMP file's header fields and its 24-bit pixels, for checking exported images.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct BmpImage {
    bool valid = false; // "BM" signature and a file long enough for its headers
    std::uint32_t fileSize = 0;
    std::uint32_t dataOffset = 0;
    std::uint32_t headerSize = 0;
    std::int32_t width = 0;
    std::int32_t height = 0; // negative: rows stored top-down
    std::uint16_t planes = 0;
    std::uint16_t bitsPerPixel = 0;
    std::uint32_t compression = 0;
    std::size_t bytesOnDisk = 0;
    std::vector<std::uint8_t> bytes;

    // 0xRRGGBB of pixel (x, y), y counted from the top; only for 24-bit images inside the file.
    std::uint32_t pixel(int x, int y) const {
        const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
        const int row = height > 0 ? height - 1 - y : y;
        const std::size_t at =
            dataOffset + static_cast<std::size_t>(row) * stride + static_cast<std::size_t>(x) * 3;
        return (std::uint32_t{bytes[at + 2]} << 16) | (std::uint32_t{bytes[at + 1]} << 8) | bytes[at];
    }

    // True when the pixel rows the header announces all lie inside the file.
    bool pixelsPresent() const {
        if (!valid || bitsPerPixel != 24 || width <= 0 || height == 0) return false;
        const std::size_t rows = static_cast<std::size_t>(height < 0 ? -height : height);
        const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
        return dataOffset + rows * stride <= bytes.size();
    }
};

inline BmpImage readBmp(const std::string& path) {
    BmpImage image;
    std::ifstream in(path, std::ios::binary);
    if (!in) return image;
    image.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    image.bytesOnDisk = image.bytes.size();
    const auto& b = image.bytes;
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return image;
    auto u16 = [&](std::size_t at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); };
    auto u32 = [&](std::size_t at) {
        return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8) | (std::uint32_t{b[at + 2]} << 16) |
               (std::uint32_t{b[at + 3]} << 24);
    };
    image.fileSize = u32(2);
    image.dataOffset = u32(10);
    image.headerSize = u32(14);
    image.width = static_cast<std::int32_t>(u32(18));
    image.height = static_cast<std::int32_t>(u32(22));
    image.planes = u16(26);
    image.bitsPerPixel = u16(28);
    image.compression = u32(30);
    image.valid = true;
    return image;
}
