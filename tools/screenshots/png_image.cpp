/*
 * Encodes a palette image as a PNG in memory and writes byte vectors to disk. EncodePng packs the
 * rows into one buffer, deflates it with zlib and appends the signature and four chunks in the
 * order the format demands: IHDR, PLTE, IDAT, IEND. PutChunk frames each chunk, with Put32
 * supplying the big-endian numbers.
 */
#include "screenshots/png_image.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
    Put32(out, static_cast<uint32_t>(data.size()));
    // Remembers where the type begins, as out already holds the signature and earlier chunks,
    // which must stay out of this checksum.
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // The checksum covers the type and the data, not the length.
    const uLong crc = crc32(0L, out.data() + typeAt, static_cast<uInt>(out.size() - typeAt));
    Put32(out, static_cast<uint32_t>(crc));
}

}  // namespace

std::vector<uint8_t> EncodePng(const IndexedImage& image) {
    const int depth = image.palette.size() <= 16 ? 4 : 8;
    // Rows start on whole bytes, so the size rounds up: 5 pixels at 4 bits are 20 bits, and (20 +
    // 7) / 8 gives 3.
    const size_t rowBytes = (static_cast<size_t>(image.width) * depth + 7) / 8;

    // Each row starts with its filter type, 0 (none): text on flat colour
    // compresses well enough without one.
    std::vector<uint8_t> raw;
    raw.reserve((rowBytes + 1) * image.height);
    for (int y = 0; y < image.height; ++y) {
        raw.push_back(0);
        const uint8_t* px = image.pixels.data() + static_cast<size_t>(y) * image.width;
        if (depth == 8) {
            raw.insert(raw.end(), px, px + image.width);
            continue;
        }
        for (int x = 0; x < image.width; x += 2) {
            // The left pixel takes the high nibble, so indices 3 and 10 pack to 0x3A. An odd width
            // leaves the last low nibble 0.
            const uint8_t right = x + 1 < image.width ? px[x + 1] & 0x0F : 0;
            raw.push_back(static_cast<uint8_t>((px[x] & 0x0F) << 4 | right));
        }
    }
    // compressBound gives the worst case for the buffer; compress2 then overwrites packedSize with
    // the length used, and the resize drops the tail.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION);
    packed.resize(packedSize);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    Put32(header, static_cast<uint32_t>(image.width));
    Put32(header, static_cast<uint32_t>(image.height));
    header.insert(header.end(), {static_cast<uint8_t>(depth), 3 /* palette */, 0, 0, 0 /* not interlaced */});
    PutChunk(png, "IHDR", header);
    std::vector<uint8_t> palette;
    for (const Rgb& c : image.palette) palette.insert(palette.end(), c.begin(), c.end());
    PutChunk(png, "PLTE", palette);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", {});
    return png;
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (out) out.close();
    // Tested after close, which flushes, so a disk that fills up late is reported too.
    if (!out) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}
