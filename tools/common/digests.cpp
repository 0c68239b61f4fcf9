/*
 * Feeds bytes into a libavutil hash context and reads it out as hexadecimal text; the file hash
 * runs a whole file through the same class, so memory use does not grow with the file.
 */
#include "tools/common/digests.h"

#include <cstdio>
#include <memory>
#include <vector>

extern "C" {
#include <libavutil/hash.h>
}

namespace halvera::tools {

Digest::Digest(Kind kind) {
    av_hash_alloc(&context_, kind == Kind::Md5 ? "MD5" : "SHA256");
    if (context_ != nullptr) av_hash_init(context_);
}

Digest::~Digest() { av_hash_freep(&context_); }

void Digest::add(std::span<const std::uint8_t> bytes) {
    if (context_ != nullptr) av_hash_update(context_, bytes.data(), bytes.size());
}

std::string Digest::hex() {
    if (context_ == nullptr) return {};
    // Two digits for each byte of the longest hash, plus the terminating zero.
    char text[2 * AV_HASH_MAX_SIZE + 1] = {};
    av_hash_final_hex(context_, reinterpret_cast<std::uint8_t*>(text), sizeof text);
    av_hash_init(context_);
    return text;
}

std::optional<std::string> fileSha256(const std::string& path) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) return std::nullopt;
    Digest digest(Digest::Kind::Sha256);
    std::vector<std::uint8_t> buffer(1 << 20);
    for (;;) {
        const std::size_t read = std::fread(buffer.data(), 1, buffer.size(), file.get());
        digest.add(std::span(buffer.data(), read));
        // A short read means end or error, which ferror tells apart below. A file of exactly 1 MiB
        // takes a second read of 0 bytes.
        if (read < buffer.size()) break;
    }
    if (std::ferror(file.get())) return std::nullopt;
    return digest.hex();
}

}  // namespace halvera::tools
