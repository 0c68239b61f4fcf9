/*
 * Reads the whole source into memory, checks the file properties object at its front, rewrites
 * that object in place and writes all the bytes out. The target is opened only once the source has
 * passed the checks, so a refused source leaves an existing target untouched.
 */
#include "tools/recmaker/recording_copy.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "container/custommp4_format.h"

namespace halvera::recmaker {

void copyWithCreationTime(const std::filesystem::path& from, const std::filesystem::path& to,
                          std::uint32_t creationTime) {
    std::ifstream in(from, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + from.string());
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.size() < custommp4::kFilePropertiesSize) throw std::runtime_error(from.string() + " is no recording");
    custommp4::FileProperties properties = custommp4::parseFileProperties(bytes.data());
    if (properties.identifier != custommp4::kFilePropertiesGuid ||
        properties.objectSize != custommp4::kFilePropertiesSize)
        throw std::runtime_error(from.string() + " is no recording");
    // Must come before creationTime is overwritten, as the length is taken from the old value:
    // times 1000 and 1060 moved to 5000 end at 5060.
    properties.endTime = creationTime + (properties.endTime - properties.creationTime);
    properties.creationTime = creationTime;
    custommp4::serialize(properties, bytes.data());

    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Flushing here brings out errors of buffered writes while they can still be thrown.
    if (!out.flush()) throw std::runtime_error("cannot write " + to.string());
}

}  // namespace halvera::recmaker
