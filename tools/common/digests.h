// Hashes of bytes and of files through libavutil's hash functions, as
// lower-case hexadecimal text: SHA-256 for whole files, MD5 for pictures and
// sound, the same digests sha256sum, md5sum and FFmpeg's framemd5 print.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

struct AVHashContext;

namespace halvera::tools {

class Digest {
public:
    enum class Kind { Md5, Sha256 };
    explicit Digest(Kind kind);
    ~Digest();
    Digest(const Digest&) = delete;
    Digest& operator=(const Digest&) = delete;

    void add(std::span<const std::uint8_t> bytes);
    // The digest of everything added since the start or the last hex();
    // starts again afterwards.
    std::string hex();

private:
    AVHashContext* context_ = nullptr;
};

// The SHA-256 of a whole file; nothing when it cannot be read.
std::optional<std::string> fileSha256(const std::string& path);

}  // namespace halvera::tools
